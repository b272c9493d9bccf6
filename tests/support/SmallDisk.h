#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>

// A folder on a disk of its own that holds only so many bytes: a full disk, and with
// makeReadOnly() a read-only one, for real. The test function runs a second time in a child
// process inside a mount namespace of its own (unshare, as any user may where the system
// allows it), where a small tmpfs is mounted on the folder; the parent waits for the child's
// verdict. Where that cannot be done (no unshare, under wine) the test is skipped.
//
//     SmallDisk disk(64 * 1024);
//     if (!disk.inChild())
//         return disk.runInChild(QTest::currentTestFunction(), QTest::currentDataTag());
//     ... the test, writing into disk.folder() ...
class SmallDisk {
public:
    explicit SmallDisk(qint64 bytes) : bytes_(bytes), folder_(qEnvironmentVariable(kVariable)) {}

    bool inChild() const { return !folder_.isEmpty(); }
    QString folder() const { return folder_; }

    // Parent: runs the test function (and data row) in the child and fails with its output
    // when the child fails; skips where no such child can be made.
    void runInChild(const char* function, const char* dataTag) const {
#ifdef Q_OS_UNIX
        const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
        if (unshare.isEmpty() || QProcess::execute(unshare, {"-rm", "true"}) != 0)
            QSKIP("needs unshare and user namespaces for a small disk of its own");
        QTemporaryDir mountPoint;
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kVariable), mountPoint.path());
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        QString test = QString::fromLatin1(function);
        if (dataTag && *dataTag)
            test += QLatin1Char(':') + QString::fromUtf8(dataTag);
        child.start(unshare, {"-rm", "sh", "-c",
                              "mount -t tmpfs -o size=$1 gavelo-small \"$0\" && shift && exec \"$@\"",
                              mountPoint.path(), QString::number(bytes_),
                              QCoreApplication::applicationFilePath(), test});
        QVERIFY(child.waitForFinished(120000));
        const QByteArray output = child.readAll();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
#else
        Q_UNUSED(function);
        Q_UNUSED(dataTag);
        QSKIP("a small disk of its own needs Linux mount namespaces");
#endif
    }

    // Child: the disk from now on takes no writes.
    void makeReadOnly() const {
        QCOMPARE(QProcess::execute(QStringLiteral("mount"), {"-o", "remount,ro", folder_}), 0);
    }

private:
    static constexpr const char* kVariable = "GAVELO_SMALL_DISK";
    qint64 bytes_;
    QString folder_;
};
