#include "platform/XdgAssociation.h"

#include "platform/Trace.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>

// The package lives in this static library; its registration must be pulled in by name.
static void initPlatformResources() {
    Q_INIT_RESOURCE(platform);
}

namespace {

const QString kDefaultSection = QStringLiteral("[Default Applications]");

bool writeWhole(const QString& path, const QString& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        traceLine(QStringLiteral("desktop association %1: %2").arg(path, file.errorString()));
        return false;
    }
    return true;
}

std::optional<QString> readWhole(const QString& path) {
    QFile file(path);
    if (!file.exists())
        return QString();
    if (!file.open(QIODevice::ReadOnly)) {
        traceLine(QStringLiteral("desktop association %1: %2").arg(path, file.errorString()));
        return std::nullopt;
    }
    return QString::fromUtf8(file.readAll());
}

bool removeFile(const QString& path) {
    QFile file(path);
    if (!file.exists() || file.remove())
        return true;
    traceLine(QStringLiteral("desktop association %1: %2").arg(path, file.errorString()));
    return false;
}

QString mimePackage() {
    QFile file(QStringLiteral(":/platform/gavelo-mime.xml"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString desktopEntry(const QString& programPath) {
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Gavelo\n"
                          "Comment=Gavelo DB ファイル\n"
                          "Exec=%1 %f\n"
                          "MimeType=%2;\n"
                          "Terminal=false\n"
                          "NoDisplay=true\n")
        .arg(XdgAssociation::execArgument(programPath), XdgAssociation::MIME_TYPE);
}

// The lines of mimeapps.list and where our type's entry of the default section sits.
struct MimeAppsLines {
    QStringList lines;
    qsizetype section = -1;    // the section header, -1 when there is none
    qsizetype sectionEnd = -1; // one past its last non-blank line
    qsizetype entry = -1;      // our type's line, -1 when there is none

    explicit MimeAppsLines(const QString& text) {
        if (!text.isEmpty())
            lines = text.split(QLatin1Char('\n'));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString line = lines.at(i).trimmed();
            if (line.startsWith(QLatin1Char('['))) {
                if (section >= 0)
                    break;
                if (line == kDefaultSection) {
                    section = i;
                    sectionEnd = i + 1;
                }
                continue;
            }
            if (section < 0)
                continue;
            if (!line.isEmpty())
                sectionEnd = i + 1;
            if (line.section(QLatin1Char('='), 0, 0).trimmed() == XdgAssociation::MIME_TYPE)
                entry = i;
        }
    }

    QStringList handlers() const {
        if (entry < 0)
            return {};
        const QString list = lines.at(entry).section(QLatin1Char('='), 1);
        QStringList ids = list.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& id : ids)
            id = id.trimmed();
        ids.removeAll(XdgAssociation::DESKTOP_ID);
        ids.removeAll(XdgAssociation::INSTALLED_DESKTOP_ID);
        return ids;
    }

    QString text() const {
        return lines.isEmpty() ? QString() : lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    }
};

QString entryLine(const QStringList& handlers) {
    return XdgAssociation::MIME_TYPE + QLatin1Char('=') + handlers.join(QLatin1Char(';')) + QLatin1Char(';');
}

// The program an Exec line starts: its first argument, after the file's own escapes and the
// line's quoting are undone.
QString execProgram(const QString& exec) {
    QString value;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (c != QLatin1Char('\\') || i + 1 == exec.size()) {
            value += c;
            continue;
        }
        const QChar next = exec.at(++i);
        value += next == QLatin1Char('s')   ? QChar(QLatin1Char(' '))
                 : next == QLatin1Char('n') ? QChar(QLatin1Char('\n'))
                 : next == QLatin1Char('t') ? QChar(QLatin1Char('\t'))
                 : next == QLatin1Char('r') ? QChar(QLatin1Char('\r'))
                                            : next;
    }
    value = value.trimmed();
    if (!value.startsWith(QLatin1Char('"')))
        return value.section(QLatin1Char(' '), 0, 0);
    QString program;
    for (qsizetype i = 1; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == QLatin1Char('"'))
            return program;
        if (c == QLatin1Char('\\') && i + 1 < value.size())
            program += value.at(++i);
        else
            program += c;
    }
    return QString(); // no closing quote
}

// The Exec line of a desktop entry file's main group, empty when there is none.
QString execLine(const QString& entryText) {
    bool inMainGroup = false;
    for (const QString& raw : entryText.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inMainGroup = line == QStringLiteral("[Desktop Entry]");
        } else if (inMainGroup && line.section(QLatin1Char('='), 0, 0).trimmed() == QStringLiteral("Exec")) {
            return line.section(QLatin1Char('='), 1).trimmed();
        }
    }
    return QString();
}

} // namespace

XdgAssociation::XdgAssociation(QString dataHome, QString configHome, QStringList systemDataDirs)
    : dataHome_(std::move(dataHome)), configHome_(std::move(configHome)),
      systemDataDirs_(std::move(systemDataDirs)) {
    initPlatformResources();
}

QString XdgAssociation::defaultDataHome() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString XdgAssociation::defaultConfigHome() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

QStringList XdgAssociation::defaultSystemDataDirs() {
    const QStringList dirs =
        qEnvironmentVariable("XDG_DATA_DIRS").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return dirs.isEmpty() ? QStringList{QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")}
                          : dirs;
}

std::optional<QString> XdgAssociation::installedEntryFor(const QString& programPath) const {
    // The first folder that holds the entry is the one the desktop reads; an installation into
    // the user's own folders comes first.
    for (const QString& dir : QStringList{dataHome_} + systemDataDirs_) {
        const QString path = dir + QStringLiteral("/applications/") + INSTALLED_DESKTOP_ID;
        if (!QFileInfo::exists(path))
            continue;
        const auto text = readWhole(path);
        if (!text)
            return std::nullopt;
        QString program = execProgram(execLine(*text));
        if (!program.contains(QLatin1Char('/')))
            program = QStandardPaths::findExecutable(program);
        const QString installed = QFileInfo(program).canonicalFilePath();
        if (installed.isEmpty() || installed != QFileInfo(programPath).canonicalFilePath())
            return std::nullopt;
        return INSTALLED_DESKTOP_ID;
    }
    return std::nullopt;
}

QString XdgAssociation::mimePackagePath() const {
    return dataHome_ + QStringLiteral("/mime/packages/gavelo.xml");
}

QString XdgAssociation::desktopEntryPath() const {
    return dataHome_ + QStringLiteral("/applications/") + DESKTOP_ID;
}

QString XdgAssociation::mimeAppsListPath() const {
    return configHome_ + QStringLiteral("/mimeapps.list");
}

QString XdgAssociation::execArgument(const QString& programPath) {
    // A path without any of the command line's reserved characters stands bare: launchers that
    // take the first word as it is (quotes and all) then still find the program. Otherwise it is
    // quoted as one argument: inside the quotes '"', '`', '$' and '\' take a backslash. A literal
    // '%' is doubled either way; then the string value of the file escapes its own backslashes.
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    const bool quote = std::any_of(programPath.begin(), programPath.end(), [](QChar c) {
        return reserved.contains(c) || c.category() == QChar::Other_Control;
    });
    QString argument = quote ? QStringLiteral("\"") : QString();
    for (const QChar c : programPath) {
        if (quote && (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
                      c == QLatin1Char('\\')))
            argument += QLatin1Char('\\');
        argument += c;
        if (c == QLatin1Char('%'))
            argument += QLatin1Char('%');
    }
    if (quote)
        argument += QLatin1Char('"');

    QString value;
    for (const QChar c : argument) {
        if (c == QLatin1Char('\\'))
            value += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            value += QStringLiteral("\\n");
        else if (c == QLatin1Char('\t'))
            value += QStringLiteral("\\t");
        else if (c == QLatin1Char('\r'))
            value += QStringLiteral("\\r");
        else
            value += c;
    }
    return value;
}

QString XdgAssociation::withDefault(const QString& mimeApps, const QString& desktopId) {
    MimeAppsLines m(mimeApps);
    // Ours first; other handlers the user listed stay behind it.
    const QString line = entryLine(QStringList{desktopId} + m.handlers());
    if (m.entry >= 0) {
        m.lines[m.entry] = line;
    } else if (m.section >= 0) {
        m.lines.insert(m.sectionEnd, line);
    } else {
        if (!m.lines.isEmpty() && !m.lines.last().trimmed().isEmpty())
            m.lines.append(QString());
        m.lines.append(kDefaultSection);
        m.lines.append(line);
    }
    return m.text();
}

QString XdgAssociation::withoutDefault(const QString& mimeApps) {
    MimeAppsLines m(mimeApps);
    if (m.entry < 0)
        return mimeApps;
    const QStringList others = m.handlers();
    if (!others.isEmpty()) {
        m.lines[m.entry] = entryLine(others);
        return m.text();
    }
    m.lines.removeAt(m.entry);
    // A section left without entries goes as well, with the blank line before it.
    MimeAppsLines rest(m.text());
    if (rest.sectionEnd == rest.section + 1) {
        rest.lines.removeAt(rest.section);
        if (rest.section > 0 && rest.lines.at(rest.section - 1).trimmed().isEmpty())
            rest.lines.removeAt(rest.section - 1);
    }
    return rest.text();
}

bool XdgAssociation::install(const QString& programPath) {
    if (const auto installed = installedEntryFor(programPath)) {
        // The installation provides the type and the entry; files of ours from an association
        // made earlier with a copy of the program would only list it twice.
        if (!removeFile(mimePackagePath()) || !removeFile(desktopEntryPath()) || !setDefault(*installed))
            return false;
    } else if (!writeWhole(mimePackagePath(), mimePackage()) ||
               !writeWhole(desktopEntryPath(), desktopEntry(programPath)) || !setDefault(DESKTOP_ID)) {
        return false;
    }
    runUpdateTools();
    return true;
}

bool XdgAssociation::setDefault(const QString& desktopId) const {
    const auto mimeApps = readWhole(mimeAppsListPath());
    return mimeApps && writeWhole(mimeAppsListPath(), withDefault(*mimeApps, desktopId));
}

bool XdgAssociation::remove() {
    if (!removeFile(mimePackagePath()) || !removeFile(desktopEntryPath()))
        return false;
    const auto mimeApps = readWhole(mimeAppsListPath());
    if (!mimeApps)
        return false;
    const QString rest = withoutDefault(*mimeApps);
    if (rest != *mimeApps &&
        !(rest.isEmpty() ? removeFile(mimeAppsListPath()) : writeWhole(mimeAppsListPath(), rest)))
        return false;
    runUpdateTools();
    return true;
}

void XdgAssociation::runUpdateTools() const {
    // The caches these build let the desktop see the change at once; without the tools it reads
    // the files themselves.
    const struct {
        QString tool;
        QString folder;
    } updates[] = {
        {QStringLiteral("update-mime-database"), dataHome_ + QStringLiteral("/mime")},
        {QStringLiteral("update-desktop-database"), dataHome_ + QStringLiteral("/applications")},
    };
    for (const auto& update : updates) {
        const QString program = QStandardPaths::findExecutable(update.tool);
        if (program.isEmpty() || !QFileInfo::exists(update.folder))
            continue;
        QProcess process;
        process.start(program, {update.folder});
        if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0)
            traceLine(QStringLiteral("%1 %2 did not finish cleanly").arg(update.tool, update.folder));
    }
}
