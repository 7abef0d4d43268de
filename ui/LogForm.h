// The window "Log": the in-memory log of this run, read-only.
#pragma once

#include <QDialog>

namespace lw {

class TLogForm : public QDialog {
    Q_OBJECT
public:
    explicit TLogForm(QWidget* parent = nullptr);
};

}  // namespace lw
