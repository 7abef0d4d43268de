// Windows bind to their controls by component name (objectName); a missing
// one raises "Can not find '<name>' in '<owner>'".
#pragma once

#include <QObject>
#include <QString>

#include "base/Error.h"

namespace lw {

template <class T>
T* FindComponent(const QObject* owner, const QString& name) {
    T* child = owner->findChild<T*>(name);
    if (!child)
        throw Error("Can not find '" + name.toStdString() + "' in '" + owner->objectName().toStdString() + "'");
    return child;
}

}  // namespace lw
