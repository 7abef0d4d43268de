// The contract every wizard page follows. A UI package finds a page's
// controls by their object names; a view drives those controls and reports
// a change; a controller moves values between its view and one option
// model, validates, and tells whoever listens that its model changed.
// Controllers may own sub-controllers (the table destination owns a schema
// and a table controller); loading and saving walk them in order.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/Error.h"
#include "ui/ComponentLookup.h"

class QWidget;

namespace lw {

class TDataConvertModel;

// Binds controls by object name. A required control that is missing raises
// "Can not find '<name>' in '<owner>'"; one of the wrong class raises
// "Cast Error: QObject to <class>, Real type: <class>".
class TUIPackage {
public:
    virtual ~TUIPackage() = default;
    virtual const char* ClassName() const = 0;
    virtual void Bind(QObject* owner) = 0;
    QObject* Owner() const { return owner_; }

protected:
    template <class T>
    T* Find(QObject* owner, const char* name) {
        owner_ = owner;
        return Cast<T>(FindComponent<QObject>(owner, QString::fromLatin1(name)));
    }
    template <class T>
    T* FindOptional(QObject* owner, const char* name) {
        QObject* found = owner->findChild<QObject*>(QString::fromLatin1(name));
        return found ? Cast<T>(found) : nullptr;
    }

private:
    template <class T>
    static T* Cast(QObject* found) {
        if (T* typed = qobject_cast<T*>(found)) return typed;
        throw Error(std::string("Cast Error: QObject to ") + T::staticMetaObject.className() +
                    ", Real type: " + found->metaObject()->className());
    }
    QObject* owner_ = nullptr;
};

// A view over bound controls. Registered events are the control signals that
// report changes; suspending blocks them (remembering whether each control
// was blocked already) so that filling controls from a model never runs the
// change handling; resuming restores them.
class TDataConvertView {
public:
    using TChangeCallback = std::function<void(TDataConvertView* sender)>;
    virtual ~TDataConvertView() = default;

    // Key "<object name>.<event name>".
    void RegisterEvent(QObject* control, const char* eventName);
    void SuspendEvents();
    void ResumeEvents();
    bool Suspended() const { return suspended_; }
    // Calls the change callback when one is set, unless suspended.
    void Changed();
    void SetOnChange(TChangeCallback callback) { onChange_ = std::move(callback); }
    virtual bool Validate() { return true; }
    // The keys registered, in order (for tests and diagnostics).
    std::vector<std::string> EventKeys() const;

protected:
    // Shows a message through the prompter and focuses the control.
    static void Warn(const std::string& text, QWidget* focus = nullptr);

private:
    struct TEvent {
        std::string Key;
        QObject* Control;
    };
    TChangeCallback onChange_;
    std::vector<TEvent> events_;
    std::map<std::string, bool> eventMap_;  // key -> the control's blocked state before suspending
    bool suspended_ = false;
};

// Suspends a view's events for a scope (nothing when already suspended).
class TSuspendEvents {
public:
    explicit TSuspendEvents(TDataConvertView* view) : view_(view && !view->Suspended() ? view : nullptr) {
        if (view_) view_->SuspendEvents();
    }
    ~TSuspendEvents() {
        if (view_) view_->ResumeEvents();
    }
    TSuspendEvents(const TSuspendEvents&) = delete;
    TSuspendEvents& operator=(const TSuspendEvents&) = delete;

private:
    TDataConvertView* view_;
};

class TDataConvertController {
public:
    using TChangeCallback = std::function<void(TDataConvertController* sender)>;
    virtual ~TDataConvertController();
    virtual const char* ClassName() const = 0;

    // Remembers the package, creates the view, points the view's change
    // callback at this controller, then binds the sub-controllers.
    void Init(TUIPackage* package);

    virtual void SaveToOptions() {}
    virtual void LoadToView() {}
    virtual void InitUI() {}
    // Raises "Should inherited InitUIForSubControllers for U<name>.T<name>" when the
    // controller has sub-controllers: such a controller overrides it.
    virtual void InitUIForSubControllers();
    virtual bool Validate() { return true; }
    virtual void SetOptions(TDataConvertModel* model) { model_ = model; }

    // The view changed: save to the model, then notify.
    virtual void ViewChanged();
    // The model's AfterLoad runs, then the change callback (when set).
    void Notify();
    // LoadToView, then each sub-controller's; a failure is logged as
    // "Class: <class>.LoadSessionOptions, <message>" and raised as
    // "Can not load session".
    void LoadSessionOptions();
    // Each sub-controller's first, then SaveToOptions; failures log
    // "Class: <class>.SaveSessionOptions, <message>" and raise
    // "Can not save session".
    void SaveSessionOptions();
    // The view's Validate, this Validate, then each sub-controller's
    // CheckValid, stopping at the first failure.
    bool CheckValid();
    // SaveSessionOptions, then notify.
    void Commit();

    void SetOnChange(TChangeCallback callback) { onChange_ = std::move(callback); }
    TDataConvertView* View() const { return view_.get(); }
    TUIPackage* Package() const { return package_; }
    TDataConvertModel* Model() const { return model_; }
    const std::vector<std::unique_ptr<TDataConvertController>>& SubControllers() const { return subControllers_; }

protected:
    void SetView(std::unique_ptr<TDataConvertView> view) { view_ = std::move(view); }
    TDataConvertController* AddSubController(std::unique_ptr<TDataConvertController> controller);

    TChangeCallback onChange_;
    TUIPackage* package_ = nullptr;
    TDataConvertModel* model_ = nullptr;
    std::unique_ptr<TDataConvertView> view_;
    std::vector<std::unique_ptr<TDataConvertController>> subControllers_;
};

// A controller with nothing to show (the item map and the preview of a
// table destination).
class TEmptyController : public TDataConvertController {
public:
    explicit TEmptyController(const char* className) : className_(className) {}
    const char* ClassName() const override { return className_; }

private:
    const char* className_;
};

}  // namespace lw
