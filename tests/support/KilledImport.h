#pragma once

#include "exchange/CsvImport.h"
#include "platform/BackgroundWorker.h"
#include "support/KillSelf.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// An import run in a child process (the test program, started again) that ends itself at once,
// without any clean-up, at the point it is given: for the tests that an import killed anywhere
// leaves the register as it was or wholly imported.
namespace KilledImport {

// Ends the process at the stopAt-th time the import asks whether to stop: every 500 rows, and
// once after the last row (and its progress), before it makes its indexes again and commits.
class KillingContext : public WorkerContext {
public:
    explicit KillingContext(int stopAt) : stopAt_(stopAt) {}
    void reportProgress(int) override {}
    bool cancellationPending() const override {
        if (++asked_ == stopAt_)
            killSelf();
        return false;
    }

private:
    int stopAt_;
    mutable int asked_ = 0;
};

inline constexpr const char* kChild = "--import-child";

// The arguments that start the child importing `csv` into `dbPath`, killed at `stopAt`.
inline QStringList childArguments(const QString& csv, const QString& dbPath, int stopAt) {
    return {QString::fromLatin1(kChild), csv, dbPath, QString::number(stopAt)};
}

// Started as the child, the import's exit code (0 done, 1 failed, 2 unreadable); none otherwise.
inline std::optional<int> runIfChild(int argc, char** argv) {
    if (argc != 5 || QByteArray(argv[1]) != kChild)
        return std::nullopt;
    const QString csv = QString::fromLocal8Bit(argv[2]);
    const QString dbPath = QString::fromLocal8Bit(argv[3]);
    CsvImportPlan plan;
    if (!CsvImport::read(csv, dbPath, nullptr, plan).isDone())
        return 2;
    KillingContext ctx(QByteArray(argv[4]).toInt());
    CsvImportCounts counts;
    return CsvImport::write(dbPath, plan, CsvImport::Duplicates::Skip, &ctx, counts).isDone() ? 0 : 1;
}

} // namespace KilledImport
