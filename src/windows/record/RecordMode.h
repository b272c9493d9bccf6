#pragma once

#include "save/RecordSave.h"

#include <QString>

#include <memory>
#include <optional>

class RecordModeHost;

// What differs between the record window's modes, fixed for the window's whole life:
// - fetch mode: a new record from the web service, saved into a file chosen at save time;
// - edit mode: a stored record, saved back by replacing its row;
// - manual mode: a new record typed in full, with pictures from local files, saved like a
//   fetched one;
// - copy mode: manual mode that starts from a stored record (all but its auction ID and
//   pictures), its description kept as it came when the service gave it.
class RecordMode {
public:
    virtual ~RecordMode() = default;

    virtual QString title() const = 0;
    // "取得" is shown and fetches the auction.
    virtual bool fetches() const { return false; }
    // The save replaces the row the window shows (edit mode) rather than adding one.
    virtual bool editsStoredRow() const { return false; }
    // The picture boxes take pictures from files, the clipboard and drops.
    virtual bool takesLocalImages() const { return true; }
    // Sets up the window's controls for the mode, once they are built.
    virtual void prepare(RecordModeHost&) {}
    // "DBに保存(&S)", while the menu bar is disabled: what the store's save is to do, once the
    // user has given everything it needs. None: the save is given up (the user was told why,
    // where there was something to tell).
    virtual std::optional<RecordSave::Request> save(RecordModeHost& host) = 0;

    static std::unique_ptr<RecordMode> fetchMode();
    static std::unique_ptr<RecordMode> editMode();
    static std::unique_ptr<RecordMode> manualMode();
    static std::unique_ptr<RecordMode> copyMode();
};
