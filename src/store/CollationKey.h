#pragma once

#include <QString>

#ifdef Q_OS_WIN
#include <QByteArray>
#else
#include <QCollator>
#include <optional>
#endif

// A text's key in Japanese order: two keys compare as the collator compares their texts, only
// far quicker, so a sort makes each row's key once and compares keys.
//
// On Windows the key is the system's own sort key (LCMapStringEx), compared byte by byte as the
// system defines it. Qt's key there is not usable: it keeps the system's bytes in a string of
// twice their length (the rest left as it was) and compares them as 16-bit units, so its order
// differs from the collator's.
class CollationKey {
public:
    int compare(const CollationKey& other) const;

private:
    friend class JapaneseCollation;
#ifdef Q_OS_WIN
    QByteArray bytes_;
#else
    std::optional<QCollatorSortKey> key_;
#endif
};

// Makes keys in the order of the Japanese locale. One per thread.
class JapaneseCollation {
public:
    JapaneseCollation();
    CollationKey keyOf(const QString& text) const;

private:
#ifndef Q_OS_WIN
    QCollator collator_;
#endif
};
