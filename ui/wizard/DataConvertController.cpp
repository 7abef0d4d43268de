/*
 * Implements event suspension for views and the load, save, validate and notify cycle for
 * controllers. A view keeps each registered control signal under a key and blocks them all while
 * suspended, so Changed stays silent while controls are filled from a model. Init routes a view
 * change to ViewChanged, which saves this controller's own options and notifies. Commit saves the
 * whole sub-controller tree first. Loading and saving wrap any failure in a single generic session
 * error.
 */
#include "ui/wizard/DataConvertController.h"

#include <QWidget>

#include "base/Log.h"
#include "base/Prompter.h"
#include "base/RttiUtil.h"
#include "engine/DataConvertModel.h"

namespace lw {

void TDataConvertView::RegisterEvent(QObject* control, const char* eventName) {
    // An object named "edtFile" with event "textChanged" gives "edtFile.textChanged"; an unnamed
    // control gives ".textChanged".
    events_.push_back({control->objectName().toStdString() + "." + eventName, control});
}

void TDataConvertView::SuspendEvents() {
    for (const auto& e : events_) {
        // One control may carry several events: the first entry keeps its
        // state before anything was blocked.
        if (!eventMap_.count(e.Key)) eventMap_[e.Key] = e.Control->signalsBlocked();
        e.Control->blockSignals(true);
    }
    suspended_ = true;
}

void TDataConvertView::ResumeEvents() {
    // Walking in reverse means a control with two keys gets the state saved by its first key last.
    // For example, the second key saved true because the first had already blocked it, so the
    // original state wins.
    for (auto it = events_.rbegin(); it != events_.rend(); ++it) {
        auto saved = eventMap_.find(it->Key);
        it->Control->blockSignals(saved != eventMap_.end() ? saved->second : false);
    }
    eventMap_.clear();
    suspended_ = false;
}

void TDataConvertView::Changed() {
    // Filling controls from a model is not a change.
    if (onChange_ && !suspended_) onChange_(this);
}

std::vector<std::string> TDataConvertView::EventKeys() const {
    std::vector<std::string> keys;
    for (const auto& e : events_) keys.push_back(e.Key);
    return keys;
}

void TDataConvertView::Warn(const std::string& text, QWidget* focus) {
    Prompter().ShowMessage(text);
    if (focus) focus->setFocus();
}

TDataConvertController::~TDataConvertController() = default;

TDataConvertController* TDataConvertController::AddSubController(std::unique_ptr<TDataConvertController> controller) {
    subControllers_.push_back(std::move(controller));
    return subControllers_.back().get();
}

void TDataConvertController::Init(TUIPackage* package) {
    package_ = package;
    InitUI();
    // Only a view created during InitUI gets the callback; a view set after Init never reports
    // changes.
    if (view_) view_->SetOnChange([this](TDataConvertView*) { ViewChanged(); });
    InitUIForSubControllers();
}

void TDataConvertController::InitUIForSubControllers() {
    if (!subControllers_.empty())
        throw Error("Should inherited InitUIForSubControllers for " + TRttiUtil::QualifiedName(ClassName()));
}

void TDataConvertController::ViewChanged() {
    SaveToOptions();
    Notify();
}

void TDataConvertController::Notify() {
    if (!onChange_) return;
    // AfterLoad runs only when a listener is set.
    if (model_) model_->AfterLoad();
    onChange_(this);
}

void TDataConvertController::LoadSessionOptions() {
    try {
        LoadToView();
        for (auto& sub : subControllers_) sub->LoadSessionOptions();
    } catch (const std::exception& e) {
        // A sub-controller has logged its own line already.
        if (std::string(e.what()) != "Can not load session")
            TLog::Global().Error(std::string("Class: ") + ClassName() + ".LoadSessionOptions, " + e.what());
        // Any exception type becomes this message, so the original text survives only in the log.
        throw Error("Can not load session");
    }
}

void TDataConvertController::SaveSessionOptions() {
    try {
        // Saving walks the sub-controllers before this one, the reverse of loading.
        for (auto& sub : subControllers_) sub->SaveSessionOptions();
        SaveToOptions();
    } catch (const std::exception& e) {
        if (std::string(e.what()) != "Can not save session")
            TLog::Global().Error(std::string("Class: ") + ClassName() + ".SaveSessionOptions, " + e.what());
        throw Error("Can not save session");
    }
}

bool TDataConvertController::CheckValid() {
    if (view_ && !view_->Validate()) return false;
    if (!Validate()) return false;
    for (auto& sub : subControllers_)
        if (!sub->CheckValid()) return false;
    return true;
}

void TDataConvertController::Commit() {
    // Unlike ViewChanged, this also saves every sub-controller.
    SaveSessionOptions();
    Notify();
}

}  // namespace lw
