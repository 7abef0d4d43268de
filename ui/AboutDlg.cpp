/*
 * Builds the About dialog: the application icon, a heading with the given version, a read-only
 * table naming each library with its version and licence, and a Close button that rejects the
 * dialog.
 */
#include "ui/AboutDlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>
#include <Qsci/qsciglobal.h>
#include <curl/curlver.h>
#include <libxml/xmlversion.h>
#include <sqlite3.h>

#include "ui/Icons.h"

namespace lw {

TAboutDlg::TAboutDlg(const QString& version, QWidget* parent) : QDialog(parent) {
    setObjectName("AboutDlg");
    setWindowTitle("About Loamwick");
    auto* layout = new QVBoxLayout(this);
    auto* head = new QHBoxLayout;
    auto* icon = new QLabel;
    icon->setPixmap(AppIcon().pixmap(64, 64));
    head->addWidget(icon, 0, Qt::AlignTop);
    // The version is HTML-escaped because the label shows rich text.
    auto* text = new QLabel("<h2>Loamwick " + version.toHtmlEscaped() + "</h2>"
                            "<p>Imports RDF files (Turtle, N3, N-Triples, N-Quads, RDF/XML, JSON-LD) into "
                            "relational tables.</p>");
    text->setObjectName("lblVersion");
    text->setWordWrap(true);
    head->addWidget(text, 1);
    layout->addLayout(head);

    struct Library {
        QString name, version, licence;
    };
    // Qt and SQLite report their versions at run time, QScintilla, libxml2 and libcurl from their
    // headers at build time; the rest show an empty version.
    const QList<Library> libraries = {
        {"Qt", qVersion(), "LGPL 3"},
        {"QScintilla", QSCINTILLA_VERSION_STR, "GPL 3"},
        {"SQLite", sqlite3_libversion(), "Public domain"},
        {"libxml2", LIBXML_DOTTED_VERSION, "MIT"},
        {"libcurl", LIBCURL_VERSION, "curl (MIT/X style)"},
        {"unixODBC", "", "LGPL 2.1"},
        {"libssh2", "", "BSD 3-Clause"},
        {"Nettle", "", "LGPL 3 or GPL 2"},
        {"PCRE2", "", "BSD 3-Clause"},
        {"RapidJSON", "", "MIT"},
    };
    // Created without a parent; adding it to the layout gives it one, and the table owns the items
    // set below.
    auto* grid = new QTableWidget(libraries.size(), 3);
    grid->setObjectName("grdLibraries");
    grid->setHorizontalHeaderLabels({"Library", "Version", "Licence"});
    grid->verticalHeader()->setVisible(false);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->setAlternatingRowColors(true);
    for (int i = 0; i < libraries.size(); ++i) {
        grid->setItem(i, 0, new QTableWidgetItem(libraries[i].name));
        grid->setItem(i, 1, new QTableWidgetItem(libraries[i].version));
        grid->setItem(i, 2, new QTableWidgetItem(libraries[i].licence));
    }
    // Columns fit their contents and the licence column takes the remaining width.
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    grid->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(grid, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(480, 460);
}

}  // namespace lw
