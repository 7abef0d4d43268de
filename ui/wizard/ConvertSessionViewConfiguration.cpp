/*
 * Builds a session's wizard controllers, gives each its option model and UI package, links their
 * change notifications, and handles saving, opening and closing the session. The configuration
 * constructor registers every controller with the form mapper in one fixed order, and the mapper
 * then loads, saves and validates them in that order. The save/load agent holds references to the
 * host, the session and that mapper. Each save builds a session manager over the session's
 * factory, with a batch-file callback and the destination logon when one can be found.
 */
#include "ui/wizard/ConvertSessionViewConfiguration.h"

#include "base/Log.h"
#include "base/Prompter.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "dbwrite/TableDestOptions.h"
#include "engine/ConvertSession.h"
#include "rdf/source/RdfSourceOptions.h"
#include "sessions/DesktopHost.h"
#include "sessions/SessionManager.h"
#include "ui/wizard/ConvertUIPackages.h"
#include "ui/wizard/ExecuteController.h"
#include "ui/wizard/FieldMapController.h"
#include "ui/wizard/FolderChoiceController.h"
#include "ui/wizard/RdfSourceController.h"
#include "ui/wizard/SessionDialogs.h"
#include "ui/wizard/SummaryControllers.h"
#include "ui/wizard/TableDestController.h"

namespace lw {

// ---------------------------------------------------------------- form mapper

void TConvertSessionFormMapper::LoadAll() {
    // There is no catch here, so an exception from one controller stops the loop and the
    // controllers after it are not loaded.
    for (auto* c : controllers_) c->LoadSessionOptions();
}

void TConvertSessionFormMapper::SaveAll() {
    for (auto* c : controllers_) c->SaveSessionOptions();
}

// Checking stops at the first invalid controller, so only that page reports a problem and later
// pages are not checked.
bool TConvertSessionFormMapper::ValidateAll() {
    for (auto* c : controllers_)
        if (!c->CheckValid()) return false;
    return true;
}

// ---------------------------------------------------------------- save/load agent

bool TConvertSessionSaveLoadAgent::SaveAs(QWidget* parent) {
    // The manager exists only for this call, so the callback's captured this and parent cannot
    // outlive the save.
    TSessionManager manager(session_.Factory());
    manager.OnMakeBatchFile = [this, parent](const std::string& file) {
        RunBatchFileDialog(host_, parent, QString::fromStdString(file));
    };
    // Looking up the destination logon may throw when no destination is available; the session is
    // then saved without DestLogon, and the debug log records why.
    try {
        manager.DestLogon = &host_.DestFactory().GetDBLogon()->LogonOption();
    } catch (const std::exception& e) {
        TLog::Global().Debug("No destination logon to save with the session: " + std::string(e.what()));
    }
    TQtSessionSaveDialog dialog(parent);
    // The result is the manager's SaveAs outcome with the dialog, so a cancelled save window gives
    // false.
    return manager.SaveAs(session_, dialog);
}

bool TConvertSessionSaveLoadAgent::CanClose(QWidget* parent) {
    try {
        // A page not yet complete keeps what it could copy; the question
        // still comes, so that the work done so far is not lost unasked.
        mapper_.SaveAll();
    } catch (const std::exception& e) {
        TLog::Global().Debug("Closing with an incomplete page: " + std::string(e.what()));
    }
    // The default only matters for the flow below; a failure while asking returns true directly,
    // so the wizard closes.
    TSaveAnswer answer = TSaveAnswer::Discard;
    try {
        TSessionManager manager(session_.Factory());
        answer = manager.AskSaveOrCancel(session_);
    } catch (const std::exception& e) {
        TLog::Global().Debug("TConvertSessionSaveLoadAgent.CanClose: " + std::string(e.what()));
        return true;
    }
    if (answer == TSaveAnswer::Discard) return true;
    if (answer == TSaveAnswer::Cancel) return false;
    // Saving: a page that does not validate, or a save window cancelled,
    // keeps the wizard open.
    try {
        // The views were already copied into the models at the top, so this path only validates
        // before saving.
        if (!mapper_.ValidateAll()) return false;
        return SaveAs(parent);
    } catch (const std::exception& e) {
        Prompter().ShowError(e.what());
        return false;
    }
}

// Unlike CanClose, this validates first and copies the views into the models only when every
// controller passes.
bool TConvertSessionSaveLoadAgent::Save(QWidget* parent) {
    try {
        if (!mapper_.ValidateAll()) return false;
        mapper_.SaveAll();
        return SaveAs(parent);
    } catch (const std::exception& e) {
        Prompter().ShowError(e.what());
        return false;
    }
}

// Loading errors are held back so that LoadAll still runs and every controller shows what the
// session holds. The exception is raised only afterwards.
void TConvertSessionSaveLoadAgent::Open(const std::string& fileName) {
    std::string loadError;
    try {
        session_.LoadFromFile(fileName);
    } catch (const std::exception& e) {
        // The controllers find the cause (a missing source file) and name
        // themselves in the log; otherwise the session's own text is logged.
        loadError = e.what();
    }
    mapper_.LoadAll();
    if (!loadError.empty()) {
        TLog::Global().Error("Class: TConvertSessionSaveLoadAgent.LoadSessionOptions, " + loadError);
        throw Error("Can not load session");
    }
}

// ---------------------------------------------------------------- configuration

TConvertSessionViewConfiguration::TConvertSessionViewConfiguration(TDesktopHost& host, TConvertSession& session,
                                                                   TConvertUIPackage& package)
    : session_(session) {
    // Precondition: the destination set must hold TTableDestOptions, because the static_cast below
    // does not check the type.
    TSourceOptions& sourceOptions = session.SourceSet().SourceOptions();
    auto& destOptions = static_cast<TTableDestOptions&>(session.DestSet().DestOptions());

    // Created and registered in this order; loading and saving follow it.
    if (package.NTo1())
        source_ = std::make_unique<TNItemSourceSetController>();
    else
        source_ = std::make_unique<TRdfSourceController>();
    dest_ = std::make_unique<TTableDestController>(host);
    itemMap_ = std::make_unique<TEmptyController>("TItemMapController");
    fieldMap_ = std::make_unique<TTableFieldMapController>();
    preview_ = std::make_unique<TEmptyController>("TGridPreviewController");
    rowsSelect_ = std::make_unique<TConvertRowsSelectController>();
    // An N To 1 package gets the N-item execute controller, and a 1 To 1 package gets the plain
    // one.
    execute_ = package.NTo1() ? std::make_unique<TNItemConvertSessionExecuteController>(host)
                              : std::make_unique<TConvertSessionExecuteController>(host);
    misc_ = std::make_unique<TConvertMiscController>();
    // Each pointer is cast to TDataConvertController* so the braced list has one element type. The
    // list order is the order the mapper loads, saves and validates in.
    for (TDataConvertController* c : {source_.get(), static_cast<TDataConvertController*>(dest_.get()), itemMap_.get(),
                                      static_cast<TDataConvertController*>(fieldMap_.get()), preview_.get(),
                                      rowsSelect_.get(), static_cast<TDataConvertController*>(execute_.get()),
                                      misc_.get()})
        mapper_.Add(c);
    // The agent keeps a reference to mapper_; agent_ is declared after mapper_, so it is destroyed
    // first.
    agent_ = std::make_unique<TConvertSessionSaveLoadAgent>(host, session, mapper_);

    // Models.
    if (package.NTo1())
        source_->SetOptions(&session.SourceSet());
    else
        source_->SetOptions(&sourceOptions);
    // The destination and the field map also see the source options, so they can offer a table for
    // it and match its columns.
    dest_->SetOptions(&destOptions);
    dest_->SetSourceOptions(&sourceOptions);
    itemMap_->SetOptions(&session.ItemMap());
    fieldMap_->SetSourceOptions(&sourceOptions);
    fieldMap_->SetDestOptions(&destOptions);
    rowsSelect_->SetOptions(&session.RowsSelect());
    execute_->SetSession(&session);
    misc_->SetOptions(&session.Misc());

    // Packages.
    source_->Init(&package.SourcePackage());
    dest_->Init(&package.DestPackage());
    // The item map has no package of its own.
    itemMap_->Init(nullptr);
    fieldMap_->Init(&package.FieldMapPackage());
    preview_->Init(&package.PreviewPackage());
    rowsSelect_->Init(&package.RowsSelectPackage());
    execute_->Init(&package.ExecutePackage());
    misc_->Init(&package.MiscPackage());

    // Changes.
    source_->SetOnChange([this](TDataConvertController*) {
        dest_->OfferSourceTable();
        fieldMap_->SourceChanged();
    });
    // A destination change refreshes only the field map.
    dest_->SetOnChange([this](TDataConvertController*) { fieldMap_->DestChanged(); });
    fieldMap_->SetOnChange([](TDataConvertController*) {
        // The preview of a table destination is empty: nothing to refresh.
    });
}

TConvertSessionViewConfiguration::~TConvertSessionViewConfiguration() = default;

// For N To 1 the source is a set controller, and its first file's controller is returned.
// Otherwise the constructor built a TRdfSourceController, which makes the static_cast valid.
TRdfSourceController& TConvertSessionViewConfiguration::RdfSourceController() const {
    if (auto* set = dynamic_cast<TNItemSourceSetController*>(source_.get())) return set->First();
    return static_cast<TRdfSourceController&>(*source_);
}

}  // namespace lw
