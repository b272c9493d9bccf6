#pragma once

#include "save/RecordSave.h"
#include "store/Gavelord.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>

class QWidget;
class RecordForm;

// What a mode of the record window may ask of the window: its form, what it holds about the
// record and its file, and the few steps that are the window's own. The window implements it;
// a mode sees nothing else of the window.
class RecordModeHost {
public:
    virtual ~RecordModeHost() = default;

    // The window, as the parent of the mode's messages.
    virtual QWidget* messageParent() = 0;
    // The record's fields.
    virtual RecordForm& form() = 0;

    // The auction as the service gave it; none before a fetch and in the modes that do not fetch.
    virtual const std::optional<Gavelord>& fetchedAuction() const = 0;
    // The database file the record is stored in, or the one chosen for a new record's save;
    // empty before that.
    virtual QString databaseFile() const = 0;
    // The auction ID of the stored row the window shows (as it was loaded or last saved).
    virtual QString storedAuctionId() const = 0;
    // The rowid of the stored row shown while it has no auction ID; none otherwise.
    virtual std::optional<std::int64_t> storedRowId() const = 0;

    // The file a new record goes into, from then on databaseFile(). False: give the save up
    // (the user was told why, where there was something to tell).
    virtual bool chooseDatabaseFile() = 0;
    // The pictures the user gave, for a save of the names in kept (those of the row shown;
    // none for a new record): the new ones; the names no longer kept leave kept for dropped.
    virtual std::array<std::optional<RecordSave::NewPicture>, 3>
    localPictures(ImageList& kept, QStringList& dropped) const = 0;

    // The description is typed as plain text from now on, in place of the HTML view.
    virtual void useDescriptionEdit() = 0;
    // The settlement total is summed anew from the amounts the fields hold.
    virtual void sumTotal() = 0;
};
