#include "tests/exports/XlsxReader.h"

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace vireon::test {

namespace {

uint32_t U16(const std::string& b, size_t at) {
    return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8;
}
uint32_t U32(const std::string& b, size_t at) { return U16(b, at) | U16(b, at + 2) << 16; }

std::optional<std::string> Inflate(const std::string& data, size_t size) {
    std::string out(size, '\0');
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&stream, Z_FINISH);
    inflateEnd(&stream);
    if (result != Z_STREAM_END || stream.total_out != size) return std::nullopt;
    return out;
}

// The value of attribute `name` inside the tag text `tag`.
std::string Attribute(const std::string& tag, const std::string& name) {
    const std::string key = " " + name + "=\"";
    const size_t at = tag.find(key);
    if (at == std::string::npos) return {};
    const size_t start = at + key.size();
    return tag.substr(start, tag.find('"', start) - start);
}

std::string Unescape(std::string text) {
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto& [from, to] : entities) {
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + 1))
            text.replace(at, std::string(from).size(), to);
    }
    return text;
}

// Each element `<name ...>...</name>` or `<name .../>` of `xml`, whole.
std::vector<std::string> Elements(const std::string& xml, const std::string& name) {
    std::vector<std::string> found;
    const std::string open = "<" + name;
    for (size_t at = xml.find(open); at != std::string::npos; at = xml.find(open, at + 1)) {
        const char next = xml[at + open.size()];
        if (next != ' ' && next != '>' && next != '/') continue;
        const size_t tagEnd = xml.find('>', at);
        if (xml[tagEnd - 1] == '/') {
            found.push_back(xml.substr(at, tagEnd + 1 - at));
            continue;
        }
        const std::string close = "</" + name + ">";
        const size_t end = xml.find(close, tagEnd);
        found.push_back(xml.substr(at, end + close.size() - at));
    }
    return found;
}

// The text between the first `<name ...>` and its `</name>`.
std::string Inner(const std::string& element, const std::string& name) {
    const std::vector<std::string> all = Elements(element, name);
    if (all.empty()) return {};
    const std::string& e = all.front();
    const size_t start = e.find('>') + 1;
    const size_t end = e.rfind("</");
    return start <= end && e[start - 2] != '/' ? e.substr(start, end - start) : std::string();
}

// The concatenated <t> texts of a shared string item.
std::string ItemText(const std::string& item) {
    std::string text;
    for (const std::string& t : Elements(item, "t")) {
        const size_t start = t.find('>') + 1;
        if (t[start - 2] == '/') continue;
        text += t.substr(start, t.rfind("</t>") - start);
    }
    return Unescape(text);
}

int RowOf(const std::string& cellName) {
    size_t i = 0;
    while (i < cellName.size() && std::isalpha(static_cast<unsigned char>(cellName[i]))) ++i;
    return std::atoi(cellName.c_str() + i);
}

}  // namespace

std::optional<std::string> ReadZipMember(const std::filesystem::path& archive, const std::string& member) {
    std::ifstream in(archive, std::ios::binary);
    if (!in) return std::nullopt;
    const std::string zip((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (zip.size() < 22) return std::nullopt;
    size_t end = zip.size() - 22;
    while (end > 0 && U32(zip, end) != 0x06054b50) --end;
    if (U32(zip, end) != 0x06054b50) return std::nullopt;
    const uint32_t entries = U16(zip, end + 10);
    size_t at = U32(zip, end + 16);
    for (uint32_t i = 0; i < entries && at + 46 <= zip.size() && U32(zip, at) == 0x02014b50; ++i) {
        const uint32_t method = U16(zip, at + 10);
        const uint32_t packed = U32(zip, at + 20);
        const uint32_t size = U32(zip, at + 24);
        const uint32_t nameLength = U16(zip, at + 28);
        const uint32_t skip = nameLength + U16(zip, at + 30) + U16(zip, at + 32);
        const std::string name = zip.substr(at + 46, nameLength);
        if (name == member) {
            const size_t local = U32(zip, at + 42);
            const size_t data = local + 30 + U16(zip, local + 26) + U16(zip, local + 28);
            if (data + packed > zip.size()) return std::nullopt;
            const std::string bytes = zip.substr(data, packed);
            if (method == 0) return bytes;
            if (method == 8) return Inflate(bytes, size);
            return std::nullopt;
        }
        at += 46 + skip;
    }
    return std::nullopt;
}

int XlsxSheet::LastRow() const {
    int last = 0;
    for (const auto& [name, cell] : cells) last = std::max(last, RowOf(name));
    return last;
}

const XlsxCell* XlsxSheet::Cell(const std::string& name) const {
    const auto it = cells.find(name);
    return it == cells.end() ? nullptr : &it->second;
}

std::string XlsxSheet::Text(const std::string& name) const {
    const XlsxCell* cell = Cell(name);
    return cell ? cell->text : std::string("<no cell " + name + ">");
}

const XlsxStyle& XlsxSheet::StyleOf(const std::string& name) const {
    static const XlsxStyle none;
    const XlsxCell* cell = Cell(name);
    if (!cell || cell->style < 0 || cell->style >= static_cast<int>(styles.size())) return none;
    return styles[static_cast<size_t>(cell->style)];
}

std::optional<XlsxSheet> ReadXlsxSheet(const std::filesystem::path& workbook, std::string& error) {
    const auto sheetXml = ReadZipMember(workbook, "xl/worksheets/sheet1.xml");
    const auto bookXml = ReadZipMember(workbook, "xl/workbook.xml");
    const auto stylesXml = ReadZipMember(workbook, "xl/styles.xml");
    if (!sheetXml || !bookXml || !stylesXml) {
        error = "no sheet, workbook or styles part in " + workbook.string();
        return std::nullopt;
    }
    const std::string strings = ReadZipMember(workbook, "xl/sharedStrings.xml").value_or("");
    const std::string core = ReadZipMember(workbook, "docProps/core.xml").value_or("");

    XlsxSheet sheet;
    for (const std::string& s : Elements(*bookXml, "sheet")) sheet.sheetNames.push_back(Attribute(s, "name"));
    sheet.title = Unescape(Inner(core, "dc:title"));

    std::vector<std::string> shared;
    for (const std::string& item : Elements(strings, "si")) shared.push_back(ItemText(item));

    for (const std::string& c : Elements(*sheetXml, "c")) {
        const std::string tag = c.substr(0, c.find('>') + 1);
        XlsxCell cell;
        cell.style = std::atoi(Attribute(tag, "s").c_str());
        const std::string type = Attribute(tag, "t");
        if (type == "s") {
            const size_t index = static_cast<size_t>(std::atoi(Inner(c, "v").c_str()));
            cell.isText = true;
            cell.text = index < shared.size() ? shared[index] : "<bad string index>";
        } else if (type == "inlineStr") {
            cell.isText = true;
            cell.text = ItemText(c);
        } else {
            cell.text = Inner(c, "v");
        }
        sheet.cells[Attribute(tag, "r")] = cell;
    }
    for (const std::string& m : Elements(*sheetXml, "mergeCell")) sheet.merges.push_back(Attribute(m, "ref"));
    for (const std::string& col : Elements(*sheetXml, "col")) {
        const int min = std::atoi(Attribute(col, "min").c_str());
        const int max = std::atoi(Attribute(col, "max").c_str());
        for (int i = min; i <= max; ++i) sheet.widths[i - 1] = std::atof(Attribute(col, "width").c_str());
    }

    // Styles: the cell formats name a font, a fill and a number format.
    const std::vector<std::string> fonts = Elements(Inner(*stylesXml, "fonts"), "font");
    const std::vector<std::string> fills = Elements(Inner(*stylesXml, "fills"), "fill");
    std::map<int, std::string> numberFormats = {{0, "General"}, {49, "@"}};
    for (const std::string& f : Elements(*stylesXml, "numFmt"))
        numberFormats[std::atoi(Attribute(f, "numFmtId").c_str())] = Unescape(Attribute(f, "formatCode"));
    for (const std::string& xf : Elements(Inner(*stylesXml, "cellXfs"), "xf")) {
        XlsxStyle style;
        const size_t fontId = static_cast<size_t>(std::atoi(Attribute(xf, "fontId").c_str()));
        const size_t fillId = static_cast<size_t>(std::atoi(Attribute(xf, "fillId").c_str()));
        const int numFmtId = std::atoi(Attribute(xf, "numFmtId").c_str());
        style.numberFormat =
            numberFormats.count(numFmtId) ? numberFormats[numFmtId] : std::to_string(numFmtId);
        if (fontId < fonts.size()) {
            const std::string& font = fonts[fontId];
            style.bold = font.find("<b/>") != std::string::npos;
            for (const std::string& e : Elements(font, "sz"))
                style.fontSize = std::atof(Attribute(e, "val").c_str());
            for (const std::string& e : Elements(font, "name")) style.fontName = Attribute(e, "val");
            for (const std::string& e : Elements(font, "color")) style.fontColor = Attribute(e, "rgb");
        }
        if (fillId < fills.size() && fills[fillId].find("patternType=\"solid\"") != std::string::npos) {
            for (const std::string& e : Elements(fills[fillId], "fgColor")) style.fill = Attribute(e, "rgb");
        }
        for (const std::string& e : Elements(xf, "alignment")) style.horizontal = Attribute(e, "horizontal");
        sheet.styles.push_back(style);
    }
    return sheet;
}

}  // namespace vireon::test
