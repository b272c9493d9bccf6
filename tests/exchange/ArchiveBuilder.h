#pragma once

#include "exchange/RegisterRestore.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QtTest>

#include <zip.h>

// An archive made entry by entry, for the archives the program would never write.
class ArchiveBuilder {
public:
    explicit ArchiveBuilder(const QString& path)
        : zip_(zip_open(QFile::encodeName(path), ZIP_CREATE | ZIP_TRUNCATE, nullptr)) {}
    void add(const QByteArray& name, const QByteArray& bytes, quint32 unixMode = 0100644) {
        data_.append(bytes);
        zip_source_t* src = zip_source_buffer(zip_, data_.last().constData(), zip_uint64_t(bytes.size()), 0);
        const zip_int64_t i = zip_file_add(zip_, name.constData(), src, ZIP_FL_ENC_RAW);
        QVERIFY2(i >= 0, zip_strerror(zip_));
        zip_file_set_external_attributes(zip_, zip_uint64_t(i), 0, ZIP_OPSYS_UNIX, unixMode << 16);
    }
    void close() { QCOMPARE(zip_close(zip_), 0); }

private:
    zip_t* zip_;
    QList<QByteArray> data_;
};

// The smallest backup: the register "reg.gvb" of these bytes and one picture, "reg/a.jpg".
inline void writeSmallBackup(const QString& path, const QByteArray& database) {
    ArchiveBuilder b(path);
    b.add("reg.gvb", database);
    b.add("reg/a.jpg", "picture");
    b.close();
}

// A restore as the window runs it after "yes, replace": the list read, then everything unpacked.
inline WorkResult restoreReplacing(const QString& archive, const QString& target, RestorePlan& plan) {
    WorkResult r = RegisterRestore::inspect(archive, target, plan);
    return r.isDone() ? RegisterRestore::extract(plan, true, nullptr) : r;
}
