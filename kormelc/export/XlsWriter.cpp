// The workbook stream (BIFF8 records: the globals, then the one sheet) goes straight into the
// file after a 512-byte space for the compound file's header; the allocation table, the
// directory and the header follow once the stream's size is known.

#include "export/XlsWriter.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "rt/CodePage.h"
#include "rt/Exceptions.h"
#include "rt/FileUtils.h"

namespace kc {

namespace {

// The size of every sector, and also of the space kept at the file's start for the header.
constexpr std::size_t sectorSize = 512;
// Streams below this size would belong in the compound file's mini stream.
constexpr std::uint64_t miniStreamCutoff = 4096;
constexpr std::uint32_t endOfChain = 0xFFFFFFFE;
constexpr std::uint32_t freeSector = 0xFFFFFFFF;
constexpr std::uint32_t fatSector = 0xFFFFFFFD;
constexpr std::uint32_t difatSector = 0xFFFFFFFC;
constexpr std::uint32_t noStream = 0xFFFFFFFF;
// Sector ids are 4 bytes each, so one sector holds 128 of them.
constexpr std::size_t idsPerSector = sectorSize / 4;
// The header lists up to this many allocation-table sectors; further ones are listed in extra
// sectors that finish chains.
constexpr std::size_t headerDifatEntries = 109;
// The cell format every cell uses: the first after the 15 style formats.
constexpr std::uint16_t cellFormat = 15;
constexpr std::size_t maxTextChars = 8000;

// Little-endian: low byte first. add32 writes its low half first, so 0x12345678 becomes 78 56 34
// 12 whatever the host's order.
void add16(std::string& out, std::uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}
void add32(std::string& out, std::uint32_t v) {
    add16(out, static_cast<std::uint16_t>(v & 0xFFFF));
    add16(out, static_cast<std::uint16_t>(v >> 16));
}
void addWide(std::string& out, std::u16string_view text) {
    for (char16_t c : text)
        add16(out, static_cast<std::uint16_t>(c));
}

// One body serves both uses: the constructor passes 0x0005 for the globals and 0x0010 for the
// sheet.
std::string bof(std::uint16_t kind) {
    std::string b;
    add16(b, 0x0600);
    add16(b, kind);
    add16(b, 0x0DBB);
    add16(b, 0x07CC);
    add32(b, 0);
    add32(b, 0x06);
    return b;
}

std::string font() {
    std::string b;
    add16(b, 200); // 10 points in twips
    add16(b, 0);
    add16(b, 0x7FFF);
    add16(b, 400);
    add16(b, 0);
    b.append(4, '\0'); // underline, family, character set, reserved
    b.push_back(5);
    b.push_back(0);
    b += "Arial";
    return b;
}

// xf(true) builds the 15 style entries and xf(false) the one cell entry after them; being 16th,
// that entry's index is 15, which is cellFormat.
std::string xf(bool style) {
    std::string b;
    add16(b, 0);
    add16(b, 0);
    add16(b, style ? 0xFFF5 : 0x0001);
    b.push_back(0x20);
    b.push_back(0);
    b.push_back(0);
    b.push_back(style ? static_cast<char>(0xF4) : 0);
    add32(b, 0);
    add32(b, 0);
    add16(b, 0x20C0);
    return b;
}

// A sheet name as the format allows it: at most 31 characters, none of []:*?/\.
std::u16string sheetNameOf(std::string_view name) {
    // "Q1/Q2" becomes "Q1_Q2". The cut is at 31 UTF-16 units, and a name that ends up empty
    // becomes "Sheet1".
    std::u16string wide = rt::AnsiToWide(name);
    for (char16_t& c : wide)
        if (std::u16string_view(u"[]:*?/\\").find(c) != std::u16string_view::npos)
            c = u'_';
    if (wide.size() > 31)
        wide.resize(31);
    if (wide.empty())
        wide = u"Sheet1";
    return wide;
}

// Builds a 128-byte entry: a 64-byte name, its byte length with the terminator ("Workbook" gives
// 18), type, colour, two sibling ids, child, 36 zero bytes, start sector, size and 4 zero bytes.
std::string directoryEntry(std::u16string_view name, std::uint8_t type, std::uint32_t child,
                           std::uint32_t start, std::uint32_t size) {
    std::string e;
    addWide(e, name);
    e.resize(64, '\0');
    add16(e, name.empty() ? 0 : static_cast<std::uint16_t>((name.size() + 1) * 2));
    e.push_back(static_cast<char>(type));
    e.push_back(name.empty() ? 0 : 1); // black
    add32(e, noStream);
    add32(e, noStream);
    add32(e, child);
    e.append(16 + 4 + 8 + 8, '\0'); // class, state, created, modified
    add32(e, start);
    add32(e, size);
    add32(e, 0);
    return e;
}

} // namespace

TXlsWriter::TXlsWriter(std::string_view path, std::string_view sheetName)
    : m_path(rt::ToOsPath(path)), m_temp(m_path + ".part"), m_sheetName(sheetName) {
    m_file = std::fopen(m_temp.c_str(), "w+b");
    if (!m_file)
        throw rt::Exception("create file: " + m_path + "  failed! " + std::strerror(errno));
    // When a constructor throws, the destructor never runs, so this catch closes and removes the
    // temporary file itself before rethrowing.
    try {
        // Zeros stand in for the header until finish knows the sector counts and seeks back to
        // write it.
        const std::string header(sectorSize, '\0');
        put(header.data(), header.size());
        const std::u16string name = sheetNameOf(m_sheetName);
        record(0x0809, bof(0x0005));
        std::string codePage;
        add16(codePage, 1200); // texts are UTF-16
        record(0x0042, codePage);
        std::string window;
        for (std::uint16_t v : {0, 0, 0x4000, 0x2000, 0x0038, 0, 0, 1, 0x0258})
            add16(window, v);
        record(0x003D, window);
        for (int i = 0; i < 5; ++i)
            record(0x0031, font());
        for (int i = 0; i < 15; ++i)
            record(0x00E0, xf(true));
        record(0x00E0, xf(false));
        std::string style;
        add16(style, 0x8000);
        style.push_back(0);
        style.push_back(static_cast<char>(0xFF));
        record(0x0293, style);
        // The sheet's offset: this record, then the end of the globals.
        std::string sheet;
        // The sheet's start in the stream is after this record (a 4-byte head plus 8 + 2 bytes per
        // name character) and the 4-byte empty record that follows. For "Sheet1" that is
        // m_streamSize + 4 + 20 + 4.
        const std::uint32_t sheetAt =
            static_cast<std::uint32_t>(m_streamSize + 4 + (4 + 2 + 2 + name.size() * 2) + 4);
        add32(sheet, sheetAt);
        sheet.push_back(0);
        sheet.push_back(0);
        sheet.push_back(static_cast<char>(name.size()));
        sheet.push_back(1);
        addWide(sheet, name);
        record(0x0085, sheet);
        record(0x000A, {});
        record(0x0809, bof(0x0010));
        // This is a file offset, not a stream one: the 512-byte header space, the stream so far
        // and the 4-byte head of the next record.
        m_dimensionsAt = sectorSize + m_streamSize + 4;
        // Zeros for now; finish overwrites these 14 bytes with the row and column counts collected
        // by cell.
        record(0x0200, std::string(14, '\0'));
        std::string window2;
        for (std::uint16_t v : {0x06B6, 0, 0, 0x40, 0, 0, 0, 0, 0})
            add16(window2, v);
        record(0x023E, window2);
    } catch (...) {
        std::fclose(m_file);
        m_file = nullptr;
        std::remove(m_temp.c_str());
        throw;
    }
}

TXlsWriter::~TXlsWriter() {
    if (m_file)
        std::fclose(m_file);
    // Without a successful Close, the partial file goes, so a failed or cancelled export leaves
    // nothing under either name.
    if (!m_closed)
        std::remove(m_temp.c_str());
}

void TXlsWriter::fail(std::string_view what) {
    // errno is saved before the message is built, because building strings may change it.
    const int error = errno;
    throw rt::Exception(std::string(what) + " " + m_path + ": " + std::strerror(error));
}

void TXlsWriter::put(const void* data, std::size_t size) {
    if (!m_file)
        throw rt::Exception("The file " + m_path + " is closed");
    // Zero-length bodies are skipped, so empty records only write their head.
    if (size && std::fwrite(data, 1, size, m_file) != size)
        fail("Cannot write");
}

void TXlsWriter::record(std::uint16_t type, std::string_view body) {
    std::string head;
    add16(head, type);
    // Each record is a 4-byte head (type, body length) followed by the body; m_streamSize grows by
    // both.
    add16(head, static_cast<std::uint16_t>(body.size()));
    put(head.data(), head.size());
    put(body.data(), body.size());
    m_streamSize += head.size() + body.size();
}

void TXlsWriter::cell(int row, int column) {
    if (row < 0 || row >= MaxRows || column < 0 || column >= MaxColumns)
        throw rt::Exception("A spreadsheet file holds at most 65536 rows and 256 columns");
    // This keeps the extent for the dimensions; writing row 9, column 2 makes it at least 10 rows
    // by 3 columns.
    if (row + 1 > m_rows)
        m_rows = row + 1;
    if (column + 1 > m_columns)
        m_columns = column + 1;
}

void TXlsWriter::WriteText(int row, int column, std::string_view text) {
    cell(row, column);
    std::u16string wide = rt::AnsiToWide(text);
    // The cut counts UTF-16 units, and the length field then holds the cut count.
    if (wide.size() > maxTextChars)
        wide.resize(maxTextChars);
    std::string b;
    add16(b, static_cast<std::uint16_t>(row));
    add16(b, static_cast<std::uint16_t>(column));
    add16(b, cellFormat);
    add16(b, static_cast<std::uint16_t>(wide.size()));
    b.push_back(1);
    addWide(b, wide);
    record(0x0204, b);
}

void TXlsWriter::WriteNumber(int row, int column, double value) {
    cell(row, column);
    std::string b;
    add16(b, static_cast<std::uint16_t>(row));
    add16(b, static_cast<std::uint16_t>(column));
    add16(b, cellFormat);
    std::uint64_t bits = 0;
    // The double's bytes are copied and written low word first, giving the same 8 bytes on any
    // host.
    std::memcpy(&bits, &value, sizeof bits);
    add32(b, static_cast<std::uint32_t>(bits));
    add32(b, static_cast<std::uint32_t>(bits >> 32));
    record(0x0203, b);
}

void TXlsWriter::finish() {
    record(0x000A, {});
    // The stream's last sector is filled up; a short stream is padded past the mini stream's
    // cutoff so that it lives in ordinary sectors.
    std::uint64_t size = m_streamSize < miniStreamCutoff ? miniStreamCutoff : m_streamSize;
    const std::size_t streamSectors =
        static_cast<std::size_t>((size + sectorSize - 1) / sectorSize);
    const std::string padding(streamSectors * sectorSize - m_streamSize, '\0');
    put(padding.data(), padding.size());

    // The table sectors must also list themselves and any extra list sectors, so the counts are
    // recomputed until they stop changing. For example, 200 stream sectors give a total of 202,
    // then 2 table sectors, a total of 203, and still 2.
    std::size_t fats = 1;
    std::size_t difats = 0;
    for (;;) {
        const std::size_t total = streamSectors + fats + difats + 1;
        const std::size_t needFats = (total + idsPerSector - 1) / idsPerSector;
        const std::size_t needDifats =
            needFats > headerDifatEntries
                ? (needFats - headerDifatEntries + idsPerSector - 2) / (idsPerSector - 1)
                : 0;
        if (needFats == fats && needDifats == difats)
            break;
        fats = needFats;
        difats = needDifats;
    }
    // Sector numbers count from 0 at the first sector after the header. The table sectors follow
    // the stream, then the extra list sectors, then the one directory sector.
    const auto firstFat = static_cast<std::uint32_t>(streamSectors);
    const auto firstDifat = static_cast<std::uint32_t>(streamSectors + fats);
    const auto directory = static_cast<std::uint32_t>(streamSectors + fats + difats);

    std::string table;
    table.reserve(fats * sectorSize);
    // Each stream sector points to the next and the last ends the chain. The table and list
    // sectors are marked as such, the directory sector is a one-sector chain, and free ids fill
    // out the rest.
    for (std::size_t s = 0; s < streamSectors; ++s)
        add32(table, s + 1 == streamSectors ? endOfChain : static_cast<std::uint32_t>(s + 1));
    for (std::size_t s = 0; s < fats; ++s)
        add32(table, fatSector);
    for (std::size_t s = 0; s < difats; ++s)
        add32(table, difatSector);
    add32(table, endOfChain);
    while (table.size() < fats * sectorSize)
        add32(table, freeSector);
    put(table.data(), table.size());

    std::string difat;
    for (std::size_t d = 0; d < difats; ++d) {
        // Each extra list sector holds 127 table sector ids, taking up after the header's 109, and
        // ends with the id of the next list sector or an end-of-chain mark.
        for (std::size_t i = 0; i < idsPerSector - 1; ++i) {
            const std::size_t fat = headerDifatEntries + d * (idsPerSector - 1) + i;
            add32(difat, fat < fats ? firstFat + static_cast<std::uint32_t>(fat) : freeSector);
        }
        add32(difat, d + 1 < difats ? firstDifat + static_cast<std::uint32_t>(d + 1) : endOfChain);
    }
    put(difat.data(), difat.size());

    // The root's child is entry 1, the workbook stream starting at sector 0. The two empty entries
    // fill the directory sector to 512 bytes.
    std::string entries = directoryEntry(u"Root Entry", 5, 1, endOfChain, 0);
    entries += directoryEntry(u"Workbook", 2, noStream, 0, static_cast<std::uint32_t>(size));
    entries += directoryEntry(u"", 0, noStream, 0, 0);
    entries += directoryEntry(u"", 0, noStream, 0, 0);
    put(entries.data(), entries.size());

    std::string header("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    header.append(16, '\0');
    for (std::uint16_t v : {0x003E, 0x0003, 0xFFFE, 9, 6})
        add16(header, v);
    header.append(6, '\0');
    add32(header, 0);
    add32(header, static_cast<std::uint32_t>(fats));
    add32(header, directory);
    add32(header, 0);
    add32(header, static_cast<std::uint32_t>(miniStreamCutoff));
    add32(header, endOfChain);
    add32(header, 0);
    add32(header, difats ? firstDifat : endOfChain);
    add32(header, static_cast<std::uint32_t>(difats));
    // Together with the 76 bytes before them, these 109 ids make the header exactly the 512 bytes
    // kept for it.
    for (std::size_t i = 0; i < headerDifatEntries; ++i)
        add32(header, i < fats ? firstFat + static_cast<std::uint32_t>(i) : freeSector);
    std::string dimensions;
    add32(dimensions, 0);
    add32(dimensions, static_cast<std::uint32_t>(m_rows));
    add16(dimensions, 0);
    add16(dimensions, static_cast<std::uint16_t>(m_columns));
    add16(dimensions, 0);
    if (std::fseek(m_file, 0, SEEK_SET) != 0)
        fail("Cannot write");
    put(header.data(), header.size());
    if (std::fseek(m_file, static_cast<long>(m_dimensionsAt), SEEK_SET) != 0)
        fail("Cannot write");
    put(dimensions.data(), dimensions.size());
}

void TXlsWriter::Close() {
    if (m_closed)
        return;
    finish();
    // m_file is cleared before fclose, so the destructor does not close it again even if fclose
    // fails.
    std::FILE* file = m_file;
    m_file = nullptr;
    if (std::fclose(file) != 0)
        fail("Cannot write");
    if (std::rename(m_temp.c_str(), m_path.c_str()) != 0)
        fail("Cannot save");
    // This is set only after the rename, so any earlier failure leaves the destructor to remove
    // the temporary file.
    m_closed = true;
}

} // namespace kc
