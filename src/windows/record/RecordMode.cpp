#include "RecordMode.h"

#include "GV010000.h"
#include "ManualMode.h"

class FetchMode : public RecordMode {
public:
    QString title() const override { return QStringLiteral("オークション情報取得"); }
    bool fetches() const override { return true; }
    // Its pictures come from the addresses of the fetched auction.
    bool takesLocalImages() const override { return false; }
    void save(GV010000& window) override { window.saveFetched(); }
};

class EditMode : public RecordMode {
public:
    QString title() const override { return QStringLiteral("DBレコード編集"); }
    void save(GV010000& window) override { window.saveEdited(); }
};

std::unique_ptr<RecordMode> RecordMode::fetchMode() {
    return std::make_unique<FetchMode>();
}

std::unique_ptr<RecordMode> RecordMode::editMode() {
    return std::make_unique<EditMode>();
}

std::unique_ptr<RecordMode> RecordMode::manualMode() {
    return std::make_unique<ManualMode>();
}
