/*
 * Finds the project's README, renders it from Markdown to HTML in the per-user data folder, and
 * opens it or any existing file through the desktop's default URL handler. RenderManual gets its
 * path from ManualSource, and OpenManual gets its file from RenderManual. An empty string at any
 * step means there is no manual, and each caller turns that into an empty result or false.
 */
#include "ui/Manual.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextDocument>
#include <QUrl>

#include "base/Error.h"
#include "base/Paths.h"

namespace lw {

QString ManualSource() { return ManualSourceFor(QCoreApplication::applicationDirPath()); }

QString ManualSourceFor(const QString& exeDirPath) {
    QDir exeDir(exeDirPath);
    // The candidates are tried in order, so an installed copy wins over one beside the executable,
    // and both win over the build's source tree. The first path that exists is returned as its
    // canonical path.
    for (const QString& candidate : {exeDir.filePath("../share/doc/loamwick/README.md"), exeDir.filePath("README.md"),
                                     QString(LOAMWICK_SOURCE_DIR) + "/README.md"}) {
        if (QFileInfo::exists(candidate)) return QFileInfo(candidate).canonicalFilePath();
    }
    return {};
}

QString RenderManual() {
    QString source = ManualSource();
    if (source.isEmpty()) return {};
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) return {};
    QTextDocument doc;
    doc.setMarkdown(QString::fromUtf8(in.readAll()));
    QString target;
    try {
        // An Error from AppDataDir ends the rendering with an empty result, before anything is
        // written.
        target = QString::fromStdString(AppDataDir("Loamwick")) + "manual.html";
    } catch (const Error&) {
        return {};
    }
    QString html = doc.toHtml();
    // Screenshots and other files the README names stay beside the source.
    html.replace("<head>", "<head><base href=\"" + QUrl::fromLocalFile(QFileInfo(source).absolutePath() + "/").toString() +
                               "\"><title>Loamwick manual</title>");
    QFile out(target);
    // Truncate rewrites the file on every call, so the HTML always follows the current README.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
    out.write(html.toUtf8());
    return target;
}

bool OpenManual(const QString& anchor) {
    QString file = RenderManual();
    if (file.isEmpty()) return false;
    QUrl url = QUrl::fromLocalFile(file);
    if (!anchor.isEmpty()) url.setFragment(anchor);
    return QDesktopServices::openUrl(url);
}

bool OpenWithDefaultHandler(const QString& file) {
    if (!QFileInfo::exists(file)) return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

}  // namespace lw
