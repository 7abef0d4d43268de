// Stand-ins for the SQL window and the object browser until their own files
// join the build: the same constructor and operations, a plain editor and an
// empty schema list, so the main window's frame, tabs and rules work.
#pragma once

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWidget>

namespace lw {

class TDesktopHost;

class TPendingSqlForm : public QWidget {
    Q_OBJECT
public:
    TPendingSqlForm(TDesktopHost&, QWidget* parent) : QWidget(parent) {
        setObjectName("SqlForm");
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        editor_ = new QPlainTextEdit;
        editor_->setObjectName("edtSql");
        layout->addWidget(editor_);
    }
    void LoadFile(const QString& path) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) editor_->setPlainText(QString::fromUtf8(f.readAll()));
        fileName_ = path;
    }
    void SetTextAndRun(const QString& text) { editor_->setPlainText(text); }
    QString FileName() const { return fileName_; }

private:
    QPlainTextEdit* editor_;
    QString fileName_;
};

class TPendingObjectView : public QWidget {
    Q_OBJECT
public:
    TPendingObjectView(TDesktopHost&, QWidget* parent) : QWidget(parent) {
        setObjectName("DBObjectView");
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* label = new QLabel("Schema");
        label->setObjectName("lblSchema");
        layout->addWidget(label);
        schemas_ = new QComboBox;
        schemas_->setObjectName("cbbSchema");
        layout->addWidget(schemas_);
        tree_ = new QTreeWidget;
        tree_->setObjectName("tvObjects");
        tree_->setHeaderHidden(true);
        layout->addWidget(tree_, 1);
    }
    void Fill() {}
    void Clear() {
        schemas_->clear();
        tree_->clear();
    }

signals:
    void openTableRequested(QString schema, QString table);

private:
    QComboBox* schemas_;
    QTreeWidget* tree_;
};

}  // namespace lw
