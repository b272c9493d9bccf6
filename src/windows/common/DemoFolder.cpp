/*
 * Tells whether a path lies in the demo's temporary folder and, if it does, asks before a register
 * goes there. The demo folder and the path are both brought to canonical form before they are
 * compared, so links and relative paths do not mislead the test. The environment is read afresh on
 * every call and nothing is cached.
 */
#include "windows/common/DemoFolder.h"

#include "windows/common/UserDialogs.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The canonical form of a path that may not exist yet: its nearest existing folder resolved
// (links included), the rest appended as written.
QString canonical(const QString& path) {
    QString existing = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString rest;
    // Climbs until something exists, putting each missing name in front of rest: for
    // /tmp/d/a/b.gvb with only /tmp/d there, rest becomes "b.gvb", then "a/b.gvb".
    while (!QFileInfo::exists(existing)) {
        const QString parent = QFileInfo(existing).path();
        // A root is its own parent; without this test a missing drive would loop for ever.
        if (parent == existing)
            return QDir::cleanPath(path);
        rest = QFileInfo(existing).fileName() + (rest.isEmpty() ? QString() : u'/' + rest);
        existing = parent;
    }
    const QString resolved = QFileInfo(existing).canonicalFilePath();
    return rest.isEmpty() ? resolved : QDir(resolved).filePath(rest);
}

} // namespace

namespace DemoFolder {

QString path() {
    const QString named = qEnvironmentVariable(kEnvironmentName);
    if (named.isEmpty() || !QFileInfo(named).isDir())
        return {};
    return QFileInfo(named).canonicalFilePath();
}

bool holds(const QString& path) {
    const QString demo = DemoFolder::path();
    if (demo.isEmpty() || path.isEmpty())
        return false;
    const QString full = canonical(path);
#ifdef Q_OS_WIN
    const Qt::CaseSensitivity cs = Qt::CaseInsensitive;
#else
    const Qt::CaseSensitivity cs = Qt::CaseSensitive;
#endif
    // The added slash keeps siblings out: /tmp/demo2 is not inside /tmp/demo.
    return full.compare(demo, cs) == 0 || full.startsWith(demo + u'/', cs);
}

bool confirmRegisterPlace(QWidget* parent, const QString& path) {
    if (!holds(path))
        return true;
    MessageRequest question{
        QStringLiteral("「%1」はデモ用の一時フォルダーの中です。\n"
                       "ここに作ったファイルはデモを終えても残りますが、一時フォルダーの中身は"
                       "パソコンの再起動などで消えることがあります。大切なDBは別のフォルダーに"
                       "保存してください。\n\nこのフォルダーに保存しますか？")
            .arg(QDir::toNativeSeparators(path)),
        QStringLiteral("デモ用フォルダー"), Msg::Buttons::YesNo, Msg::Icon::Warning};
    question.defaultAnswer = Msg::Answer::No;
    return UserDialogs::instance().message(parent, question) == Msg::Answer::Yes;
}

} // namespace DemoFolder
