#include "ui/Geometry.h"

#include <QEvent>
#include <QFileInfo>
#include <QMainWindow>
#include <QObject>
#include <QWidget>

#include "base/SettingsStore.h"

namespace lw {

namespace {
const char* kWindowsKey = "Software\\Kestrova\\Loamwick\\Windows";

class TGeometryKeeper : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide || event->type() == QEvent::Close)
            SaveGeometry(static_cast<QWidget*>(watched));
        return false;
    }
};
}  // namespace

void SaveGeometry(const QWidget* window) {
    if (window->objectName().isEmpty()) return;
    std::string name = window->objectName().toStdString();
    TSettingsStore::WriteRegString(kWindowsKey, name, window->saveGeometry().toBase64().toStdString());
    if (auto* main = qobject_cast<const QMainWindow*>(window))
        TSettingsStore::WriteRegString(kWindowsKey, name + ".State", main->saveState().toBase64().toStdString());
}

QString LastFolder(const char* kind) {
    return QString::fromStdString(TSettingsStore::ReadValue(kWindowsKey, std::string("LastFolder.") + kind));
}

void SetLastFolder(const char* kind, const QString& chosenFile) {
    TSettingsStore::WriteRegString(kWindowsKey, std::string("LastFolder.") + kind,
                                   QFileInfo(chosenFile).absolutePath().toStdString());
}

void RestoreGeometry(QWidget* window) {
    std::string name = window->objectName().toStdString();
    if (name.empty()) return;
    std::string stored = TSettingsStore::ReadValue(kWindowsKey, name);
    if (!stored.empty()) window->restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(stored)));
    if (auto* main = qobject_cast<QMainWindow*>(window)) {
        std::string state = TSettingsStore::ReadValue(kWindowsKey, name + ".State");
        if (!state.empty()) main->restoreState(QByteArray::fromBase64(QByteArray::fromStdString(state)));
    }
    window->installEventFilter(new TGeometryKeeper(window));
}

}  // namespace lw
