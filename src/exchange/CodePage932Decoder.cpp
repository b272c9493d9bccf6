#include "exchange/CodePage932Decoder.h"

#include "exchange/AsciiRun.h"
#include "exchange/CodePage932Converter.h"

#include <array>
#include <cstring>
#include <memory>

namespace {
constexpr char16_t kReplacement = 0xFFFD;
constexpr char16_t kLeadByte = 0xFFFF; // the byte begins a pair; only pairs stand for characters
} // namespace

// The UTF-8 bytes of one character and how many there are: 0 where the code page has none.
struct Utf8Form {
    char bytes[3] = {};
    quint8 length = 0;
};
static_assert(sizeof(Utf8Form) == 4);

Utf8Form utf8Form(char16_t c) {
    Utf8Form form;
    if (c == kReplacement || c == kLeadByte)
        return form;
    if (c < 0x80) {
        form.bytes[0] = char(c);
        form.length = 1;
    } else if (c < 0x800) {
        form.bytes[0] = char(0xC0 | c >> 6);
        form.bytes[1] = char(0x80 | (c & 0x3F));
        form.length = 2;
    } else {
        form.bytes[0] = char(0xE0 | c >> 12);
        form.bytes[1] = char(0x80 | (c >> 6 & 0x3F));
        form.bytes[2] = char(0x80 | (c & 0x3F));
        form.length = 3;
    }
    return form;
}

// The character of every byte and every byte pair, as the converter reads them.
struct CodePage932Decoder::Table {
    std::array<char16_t, 0x100> single{};
    std::array<char16_t, 0x10000> pairs{}; // lead << 8 | trail; kReplacement where undefined
    // The same as UTF-8, written by one copy each.
    std::array<Utf8Form, 0x100> singleUtf8{};
    std::array<Utf8Form, 0x10000> pairsUtf8{};

    explicit Table(CodePage932Converter& converter) {
        auto one = [&](QByteArrayView bytes) -> char16_t {
            const QString text = converter.toUnicode(bytes);
            return text.size() == 1 ? text.front().unicode() : kReplacement;
        };
        pairs.fill(kReplacement);
        for (int b = 0; b < 0x80; ++b)
            single[size_t(b)] = char16_t(b);
        for (int b = 0x80; b < 0x100; ++b) {
            const char byte = char(b);
            single[size_t(b)] = one(QByteArrayView(&byte, 1));
            if (single[size_t(b)] != kReplacement)
                continue;
            bool lead = false;
            for (int t = 0x40; t < 0x100; ++t) {
                const char pair[2] = {byte, char(t)};
                const char16_t c = one(QByteArrayView(pair, 2));
                pairs[size_t(b << 8 | t)] = c;
                lead = lead || c != kReplacement;
            }
            if (lead)
                single[size_t(b)] = kLeadByte;
        }
        for (size_t k = 0; k < single.size(); ++k)
            singleUtf8[k] = utf8Form(single[k]);
        for (size_t k = 0; k < pairs.size(); ++k)
            pairsUtf8[k] = utf8Form(pairs[k]);
    }

    static const Table* instance() {
        static const std::unique_ptr<Table> table = []() -> std::unique_ptr<Table> {
            const std::unique_ptr<CodePage932Converter> converter = CodePage932Converter::create();
            return converter ? std::make_unique<Table>(*converter) : nullptr;
        }();
        return table.get();
    }
};

CodePage932Decoder::CodePage932Decoder() : table_(Table::instance()) {}

QString CodePage932Decoder::decode(QByteArrayView bytes) const {
    QString text(bytes.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = table_->single[in[i]];
        if (c != kLeadByte) {
            *out++ = c;
        } else if (i + 1 < size && table_->pairs[size_t(in[i] << 8 | in[i + 1])] != kReplacement) {
            *out++ = table_->pairs[size_t(in[i] << 8 | in[i + 1])];
            ++i;
        } else {
            // An undefined pair or a lead byte at the very end: one replacement for the lead
            // byte, and the next byte is read on its own.
            *out++ = kReplacement;
        }
    }
    text.truncate(out - reinterpret_cast<char16_t*>(text.data()));
    return text;
}

qsizetype CodePage932Decoder::firstInvalid(QByteArrayView bytes) const {
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size; ++i) {
        i += asciiRunLength(in + i, size - i);
        if (i >= size)
            break;
        const char16_t c = table_->single[in[i]];
        if (c == kReplacement)
            return i;
        if (c != kLeadByte)
            continue;
        if (i + 1 >= size || table_->pairs[size_t(in[i] << 8 | in[i + 1])] == kReplacement)
            return i;
        ++i;
    }
    return -1;
}

bool CodePage932Decoder::appendUtf8(QByteArrayView bytes, std::string& out) const {
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype size = bytes.size();
    const size_t before = out.size();
    // Each byte gives at most three bytes of UTF-8 (a pair gives one character of the plane);
    // one more for the fourth byte that each copy writes past its character.
    out.resize(before + size_t(size) * 3 + 1);
    char* o = out.data() + before;
    const Table& t = *table_;
    for (qsizetype i = 0; i < size;) {
        if (in[i] < 0x80) {
            const qsizetype ascii = asciiRunLength(in + i, size - i);
            std::memcpy(o, in + i, size_t(ascii));
            o += ascii;
            i += ascii;
            continue;
        }
        const Utf8Form* form = &t.singleUtf8[in[i]];
        if (t.single[in[i]] == kLeadByte) {
            // A lead byte at the very end has no character.
            if (i + 1 >= size) {
                out.resize(before);
                return false;
            }
            form = &t.pairsUtf8[size_t(in[i] << 8 | in[i + 1])];
            ++i;
        }
        ++i;
        if (form->length == 0) {
            out.resize(before);
            return false;
        }
        std::memcpy(o, form, sizeof *form);
        o += form->length;
    }
    out.resize(size_t(o - out.data()));
    return true;
}
