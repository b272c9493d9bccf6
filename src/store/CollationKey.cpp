#include "store/CollationKey.h"

#ifdef Q_OS_WIN
#include <windows.h>

#include <algorithm>
#include <cstring>

namespace {

// The locale whose order the collator uses for QLocale::Japanese, QLocale::Japan.
const wchar_t kLocaleName[] = L"ja-JP";

} // namespace

int CollationKey::compare(const CollationKey& other) const {
    // Sort keys compare as unsigned bytes; each ends in a zero byte, so no key is the start of
    // another.
    const qsizetype n = std::min(bytes_.size(), other.bytes_.size());
    const int c = n ? std::memcmp(bytes_.constData(), other.bytes_.constData(), size_t(n)) : 0;
    if (c != 0)
        return c;
    return bytes_.size() < other.bytes_.size() ? -1 : bytes_.size() > other.bytes_.size() ? 1 : 0;
}

JapaneseCollation::JapaneseCollation() = default;

CollationKey JapaneseCollation::keyOf(const QString& text) const {
    CollationKey key;
    if (text.isEmpty())
        return key; // before every other text, as the collator orders it
    const auto* source = reinterpret_cast<const wchar_t*>(text.utf16());
    const int length = int(text.size());
    // For a sort key the destination's size is in bytes.
    const int size =
        LCMapStringEx(kLocaleName, LCMAP_SORTKEY, source, length, nullptr, 0, nullptr, nullptr, 0);
    if (size <= 0)
        return key;
    key.bytes_.resize(size);
    const int written =
        LCMapStringEx(kLocaleName, LCMAP_SORTKEY, source, length,
                      reinterpret_cast<wchar_t*>(key.bytes_.data()), size, nullptr, nullptr, 0);
    key.bytes_.resize(std::max(written, 0));
    return key;
}

#else

int CollationKey::compare(const CollationKey& other) const {
    return key_->compare(*other.key_);
}

JapaneseCollation::JapaneseCollation() : collator_(QLocale(QLocale::Japanese, QLocale::Japan)) {}

CollationKey JapaneseCollation::keyOf(const QString& text) const {
    CollationKey key;
    key.key_ = collator_.sortKey(text);
    return key;
}

#endif
