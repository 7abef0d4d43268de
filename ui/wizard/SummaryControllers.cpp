/*
 * Implements two wizard pages, each a view that wires its package's widgets plus a controller that
 * copies between those widgets and an options object. The rows-select page shows its count and
 * skip fields only when a combo entry past the first is picked. The misc page proposes a dated log
 * file and checks that it can be opened for appending, both when the name is entered and when the
 * page is validated. Each InitUI checks the package type with dynamic_cast before creating the
 * view; SaveToOptions and LoadToView then use static_cast, so InitUI must have run with the
 * matching package first.
 */
#include "ui/wizard/SummaryControllers.h"

#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "base/Paths.h"
#include "engine/ConvertMiscOptions.h"
#include "engine/ConvertRowsSelectOptions.h"
#include "ui/wizard/ConvertUIPackages.h"
#include "ui/QtText.h"

namespace lw {

// ---------------------------------------------------------------- rows select

TConvertRowsSelectView::TConvertRowsSelectView(TConvertRowsSelectUIPackage& package) : p_(package) {
    // Starts on the first entry, for which the count and skip fields are hidden and SaveToOptions
    // writes LoadRows as 0.
    p_.cbbConvertRows->setCurrentIndex(0);
    ShowPartControls();
    // Visibility is updated before Changed, so the page is already consistent when the edit is
    // reported.
    QObject::connect(p_.cbbConvertRows, &QComboBox::currentIndexChanged, p_.cbbConvertRows, [this] {
        ShowPartControls();
        Changed();
    });
    QObject::connect(p_.edtConvertRows, &QSpinBox::valueChanged, p_.edtConvertRows, [this] { Changed(); });
    QObject::connect(p_.edtSkipRows, &QSpinBox::valueChanged, p_.edtSkipRows, [this] { Changed(); });
    RegisterEvent(p_.cbbConvertRows, "OnChange");
    RegisterEvent(p_.edtConvertRows, "OnChange");
    RegisterEvent(p_.edtSkipRows, "OnChange");
}

void TConvertRowsSelectView::ShowPartControls() {
    // Any index above 0 counts as a partial load; only the skip field has a label toggled here.
    bool part = p_.cbbConvertRows->currentIndex() > 0;
    p_.edtConvertRows->setVisible(part);
    p_.edtSkipRows->setVisible(part);
    p_.lblSkipRows->setVisible(part);
}

void TConvertRowsSelectController::InitUI() {
    auto* package = dynamic_cast<TConvertRowsSelectUIPackage*>(Package());
    if (!package)
        throw Error(std::string("Cast Error: TUIPackage to TConvertRowsSelectUIPackage, Real type: ") +
                    Package()->ClassName());
    SetView(std::make_unique<TConvertRowsSelectView>(*package));
}

void TConvertRowsSelectController::SaveToOptions() {
    auto& p = *static_cast<TConvertRowsSelectUIPackage*>(Package());
    auto& o = *static_cast<TConvertRowsSelectOptions*>(Model());
    o.LoadRowsType = S(p.cbbConvertRows->currentText());
    // On index 0 the count is ignored, e.g. 500 in the spin box still saves 0; SkipRows is saved
    // from the spin box on every choice, even while hidden.
    o.LoadRows = p.cbbConvertRows->currentIndex() == 0 ? 0 : p.edtConvertRows->value();
    o.SkipRows = p.edtSkipRows->value();
}

void TConvertRowsSelectController::LoadToView() {
    auto& p = *static_cast<TConvertRowsSelectUIPackage*>(Package());
    auto& o = *static_cast<TConvertRowsSelectOptions*>(Model());
    // Held for the whole method, so the values set below are applied with the view's events
    // suspended.
    TSuspendEvents suspend(View());
    // A type that is not offered leaves the choice as it is.
    int at = p.cbbConvertRows->findText(Q(o.LoadRowsType), Qt::MatchFixedString);
    if (at >= 0) {
        p.cbbConvertRows->setCurrentIndex(at);
        // Visibility is reset directly here instead of being left to the combo's change handler.
        static_cast<TConvertRowsSelectView*>(View())->ShowPartControls();
    }
    p.edtConvertRows->setValue(static_cast<int>(o.LoadRows));
    p.edtSkipRows->setValue(static_cast<int>(o.SkipRows));
}

// ---------------------------------------------------------------- misc

QString TConvertMiscView::DefaultLogFile() {
    // A new name each day; the date is appended straight onto AppDataDir's path with no separator
    // added here.
    return Q(AppDataDir("Loamwick")) + QDate::currentDate().toString("yyyyMMdd") + ".log";
}

TConvertMiscView::TConvertMiscView(TConvertMiscUIPackage& package) : p_(package) {
    p_.edtLogFile->setReadOnly(false);
    p_.edtLogFile->setText(DefaultLogFile());
    p_.edtLogFile->setToolTip("The run's log; empty: no log file");
    // The name is tried once it is typed (or chosen), not at every keystroke.
    QObject::connect(p_.edtLogFile, &QLineEdit::editingFinished, p_.edtLogFile, [this] {
        QString text = p_.edtLogFile->text().trimmed();
        // tested_ keeps a name already tried, whether it passed or failed, from being tested again
        // each time the field is left.
        if (!text.isEmpty() && text != tested_) TestLogFile(text);
    });
    // Changed fires on every keystroke even though the file test waits for editingFinished.
    QObject::connect(p_.edtLogFile, &QLineEdit::textChanged, p_.edtLogFile, [this] { Changed(); });
    QObject::connect(p_.edtErrorsToAllow, &QSpinBox::valueChanged, p_.edtErrorsToAllow, [this] { Changed(); });
    RegisterEvent(p_.edtLogFile, "OnChange");
    RegisterEvent(p_.edtErrorsToAllow, "OnChange");
    if (p_.btnBrowseLogFile)
        QObject::connect(p_.btnBrowseLogFile, &QPushButton::clicked, p_.btnBrowseLogFile, [this] {
            QString f = QFileDialog::getSaveFileName(p_.edtLogFile->window(), "Log File", p_.edtLogFile->text(),
                                                     "Log files (*.log);;All files (*)", nullptr,
                                                     QFileDialog::DontConfirmOverwrite);
            if (f.isEmpty()) return;
            p_.edtLogFile->setText(f);
            // Tested at once, because setText does not by itself trigger editingFinished.
            TestLogFile(f);
        });
}

bool TConvertMiscView::TestLogFile(const QString& file) {
    tested_ = file;
    std::string name = S(file);
    // Missing folders are created first; mkpath's result is not checked, so a failure shows up as
    // the open below failing.
    QDir().mkpath(QFileInfo(file).absolutePath());
    // Appending: a log chosen again keeps what earlier runs wrote into it.
    std::ofstream out(name, std::ios::binary | std::ios::app);
    // Passing needs both the open and the flush to succeed; a file that did not exist is left
    // behind empty.
    if (out && out.flush()) return true;
    // errno is read right after the failed open or flush, to give the system's reason.
    std::string reason = std::strerror(errno);
    Warn("Can not create log file \"" + name + "\": " + reason + ", please select another file.", p_.edtLogFile);
    // Selecting the text lets the user type a replacement straight away.
    p_.edtLogFile->selectAll();
    return false;
}

bool TConvertMiscView::Validate() {
    QString text = p_.edtLogFile->text().trimmed();
    // Empty means no log and always passes; any other name is tested again here regardless of
    // tested_.
    return text.isEmpty() || TestLogFile(text);
}

void TConvertMiscController::InitUI() {
    auto* package = dynamic_cast<TConvertMiscUIPackage*>(Package());
    if (!package)
        throw Error(std::string("Cast Error: TUIPackage to TConvertMiscUIPackage, Real type: ") + Package()->ClassName());
    SetView(std::make_unique<TConvertMiscView>(*package));
}

void TConvertMiscController::SaveToOptions() {
    auto& p = *static_cast<TConvertMiscUIPackage*>(Package());
    auto& o = *static_cast<TConvertMiscOptions*>(Model());
    o.ErrorsToAllow = p.edtErrorsToAllow->value();
    o.LogFile = S(p.edtLogFile->text().trimmed());
}

void TConvertMiscController::LoadToView() {
    auto& p = *static_cast<TConvertMiscUIPackage*>(Package());
    auto& o = *static_cast<TConvertMiscOptions*>(Model());
    TSuspendEvents suspend(View());
    p.edtErrorsToAllow->setValue(static_cast<int>(o.ErrorsToAllow));
    // An empty saved name replaces the dated default, so the run writes no log.
    p.edtLogFile->setText(Q(o.LogFile));
}

}  // namespace lw
