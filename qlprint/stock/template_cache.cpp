#include "qlprint/stock/template_cache.h"

#include <charconv>
#include <cmath>
#include <sys/stat.h>
#include <utility>
#include <variant>
#include <vector>

#include "qlprint/diagnostics.h"
#include "qlprint/files.h"
#include "qlprint/stock/templates.h"

namespace {

// Raise the number when the lines change in a way the field names do not show, such as the
// escapes; otherwise an older cache would be read by the new rules.
constexpr std::string_view magic = "qlprint template cache 4\n";
constexpr long long most_cache_bytes = 64 << 20;

// Every field of a stock, once: the cache writes a stock's fields in this
// order and reads them back by the same table, so the two cannot differ.
// Its keys head the cache, so a cache written by another table is not read.
using StockMember = std::variant<std::string Stock::*, double Stock::*, bool Stock::*,
                                 Shape Stock::*, std::vector<Grid> Stock::*>;
// The key appears only in the heading line; the type of the member decides how its value is
// written and read.
struct StockField {
    std::string_view key;
    StockMember member;
};
// A member of Stock left out of this table is lost on the way through the cache and comes back
// with its default value.
constexpr StockField stock_fields[] = {
    {"name", &Stock::name},
    {"brand", &Stock::brand},
    {"part", &Stock::part},
    {"description", &Stock::description},
    {"categories", &Stock::categories},
    {"page_name", &Stock::page_name},
    {"page_width", &Stock::page_width},
    {"page_height", &Stock::page_height},
    {"shape", &Stock::shape},
    {"label_width", &Stock::label_width},
    {"label_height", &Stock::label_height},
    {"corner_radius", &Stock::corner_radius},
    {"disc_radius", &Stock::disc_radius},
    {"hole_radius", &Stock::hole_radius},
    {"margin", &Stock::margin},
    {"min_length", &Stock::min_length},
    {"max_length", &Stock::max_length},
    {"least_margin", &Stock::least_margin},
    {"grids", &Stock::grids},
    {"page_from_options", &Stock::page_from_options},
    {"mirrored", &Stock::mirrored},
    {"source", &Stock::source},
    {"alias_of", &Stock::alias_of},
    {"refused", &Stock::refused},
};

// Each grid of a stock's: its count first, then these of each.
using GridMember = std::variant<int Grid::*, double Grid::*>;
struct GridField {
    std::string_view key;
    GridMember member;
};
constexpr GridField grid_fields[] = {
    {"columns", &Grid::columns}, {"rows", &Grid::rows},       {"left", &Grid::left},
    {"top", &Grid::top},         {"pitch_x", &Grid::pitch_x}, {"pitch_y", &Grid::pitch_y},
};

// The most grids a stock may have, and columns or rows a grid: as many as
// a template may have.
constexpr int most_grids = 100, most_counts = 100;

// Joins several lambdas into one object with an overloaded call, so that std::visit picks the
// lambda by the type of the member pointer.
template <class... Visit> struct Visitor : Visit... { using Visit::operator()...; };
template <class... Visit> Visitor(Visit...) -> Visitor<Visit...>;

// Tabs and line ends are escaped because the reader splits on them before it looks at the text.
// The tab in front is written for an empty text too, so the count of fields stays the same.
void put_text(std::string& out, const std::string& text) {
    out += '\t';
    for (const char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
}

void put_number(std::string& out, double number) {
    char text[32];
    // to_chars without a precision writes the shortest digits that read back as the same double,
    // whatever the locale; 32 characters hold the longest of them.
    const auto result = std::to_chars(text, text + sizeof text, number);
    out += '\t';
    out.append(text, result.ptr);
}

// Reads the fields of one line in turn; any fault sets bad.
struct Fields {
    // What is still to be read, beginning with the tab before the next field; empty once the last
    // is taken.
    std::string_view line;
    // Once set it is not cleared, so a whole record can be read first and checked once at its end.
    bool bad = false;

    // From a line of tab, 4, tab, 10 this gives "4" and leaves the tab and 10. Two tabs in a row
    // are a valid empty field, while a line with nothing left is a fault.
    std::string_view raw() {
        if (line.empty() || line[0] != '\t') {
            bad = true;
            return {};
        }
        line.remove_prefix(1);
        const std::size_t end = line.find('\t');
        const std::string_view field = line.substr(0, end);
        line.remove_prefix(end == std::string_view::npos ? line.size() : end);
        return field;
    }
    // Undoes put_text. A backslash at the very end of a field has lost its letter and is a fault.
    std::string text() {
        const std::string_view field = raw();
        std::string out;
        out.reserve(field.size());
        for (std::size_t i = 0; i < field.size(); ++i) {
            if (field[i] != '\\') {
                out += field[i];
                continue;
            }
            if (++i == field.size()) {
                bad = true;
                break;
            }
            out += field[i] == 't' ? '\t' : field[i] == 'n' ? '\n' : field[i];
        }
        return out;
    }
    double number() {
        const std::string_view field = raw();
        double value = 0;
        const auto result = std::from_chars(field.data(), field.data() + field.size(), value);
        // The number must fill the whole field: "4x" and an empty field are both faults.
        if (result.ec != std::errc() || result.ptr != field.data() + field.size()) bad = true;
        return value;
    }
    int count(int most) {
        const double value = number();
        // Put as a negation so that a NaN, for which both comparisons are false, is refused too.
        if (!(value >= 0 && value <= most)) bad = true;
        // After any earlier fault in the line this gives 0, so a damaged count does not size a
        // list of grids.
        return bad ? 0 : static_cast<int>(value);
    }
};

// The line after the magic that names the fields: "fields", each stock
// field's key, then each grid field's as "grid.columns".
std::string fields_line() {
    std::string line = "fields";
    for (const StockField& field : stock_fields) {
        line += '\t';
        line += field.key;
    }
    for (const GridField& field : grid_fields) {
        line += "\tgrid.";
        line += field.key;
    }
    line += '\n';
    return line;
}

// A flag is written as 1 or 0, a shape as its enum value, and the grids as their count followed by
// six numbers each: two grids make 13 fields. Reordering Shape changes what is written without
// changing the heading line.
void put_stock(std::string& out, const Stock& stock) {
    for (const StockField& field : stock_fields)
        std::visit(
            Visitor{
                [&](std::string Stock::*text) { put_text(out, stock.*text); },
                [&](double Stock::*number) { put_number(out, stock.*number); },
                [&](bool Stock::*flag) { put_number(out, stock.*flag ? 1 : 0); },
                [&](Shape Stock::*shape) { put_number(out, static_cast<int>(stock.*shape)); },
                [&](std::vector<Grid> Stock::*grids) {
                    put_number(out, static_cast<double>((stock.*grids).size()));
                    for (const Grid& grid : stock.*grids)
                        for (const GridField& grid_field : grid_fields)
                            std::visit([&](auto member) { put_number(out, grid.*member); },
                                       grid_field.member);
                },
            },
            field.member);
}

// Does not stop at a fault but reads on with empty or zero values, so the stock may be used only
// after fields.bad has been checked.
Stock read_stock(Fields& fields) {
    Stock stock;
    for (const StockField& field : stock_fields)
        std::visit(
            Visitor{
                [&](std::string Stock::*text) { stock.*text = fields.text(); },
                [&](double Stock::*number) { stock.*number = fields.number(); },
                [&](bool Stock::*flag) { stock.*flag = fields.count(1) == 1; },
                [&](Shape Stock::*shape) {
                    // Takes Shape::continuous as the last of the enum: a shape added after it
                    // would make each cache that holds one unreadable.
                    stock.*shape =
                        static_cast<Shape>(fields.count(static_cast<int>(Shape::continuous)));
                },
                [&](std::vector<Grid> Stock::*grids) {
                    (stock.*grids).resize(static_cast<std::size_t>(fields.count(most_grids)));
                    for (Grid& grid : stock.*grids)
                        for (const GridField& grid_field : grid_fields)
                            std::visit(
                                Visitor{
                                    [&](int Grid::*count) {
                                        grid.*count = fields.count(most_counts);
                                    },
                                    [&](double Grid::*number) { grid.*number = fields.number(); },
                                },
                                grid_field.member);
                },
            },
            field.member);
    // A template printable only with some count of labels: keep the cache
    // from ever making one of none.
    for (const Grid& grid : stock.grids)
        if (grid.columns < 1 || grid.rows < 1) fields.bad = true;
    return stock;
}

// Whether every number of the stock is one a template file could give:
// finite, and none below zero.
bool plain_numbers(const Stock& stock) {
    bool plain = true;
    const auto check = [&](double number) {
        plain = plain && std::isfinite(number) && number >= 0;
    };
    for (const StockField& field : stock_fields)
        if (const auto* number = std::get_if<double Stock::*>(&field.member)) check(stock.**number);
    for (const Grid& grid : stock.grids)
        for (const GridField& field : grid_fields)
            if (const auto* number = std::get_if<double Grid::*>(&field.member))
                check(grid.**number);
    return plain;
}

// What is wrong with a cached stock that reading its file would have
// found, or empty. The cache is the user's file and may have been written
// by anyone: what it says is printable must pass the checks a template
// file's templates get, and what it refuses only for want of room, whose
// outlines are drawn, must have a layout that can be drawn.
std::string cached_problem(const Stock& stock) {
    if (!plain_numbers(stock)) return "a number is not a length";
    if (std::string problem = label_problem(stock); !problem.empty()) return problem;
    if (stock.refused.empty()) return stock_problem(stock);
    if (stock.refused == room_problem(stock)) return layout_problem(stock);
    return "";
}

} // namespace

// The database's folders are not written; load_database sets them itself after a read.
std::string cache_text(const Database& database, const std::string& sources) {
    std::string out(magic);
    out += fields_line();
    // The sources hold line ends of their own, so their length in bytes goes before them and the
    // reader can cut them off without parsing them.
    out += std::to_string(sources.size()) + "\n" + sources;
    out += "files";
    put_number(out, database.files);
    out += '\n';
    for (const std::string& note : database.notes) {
        out += "note";
        put_text(out, note);
        out += '\n';
    }
    for (const auto& [name, path] : database.overridden) {
        out += "over";
        put_text(out, name);
        put_text(out, path);
        out += '\n';
    }
    for (const Stock& stock : database.stocks) {
        out += "stock";
        put_stock(out, stock);
        out += '\n';
    }
    return out;
}

bool read_cache_text(std::string_view text, const std::string& sources, Database& database,
                     std::string* problem) {
    const std::string format = std::string(magic) + fields_line();
    if (text.substr(0, format.size()) != format) return false;
    text.remove_prefix(format.size());
    const std::size_t size_end = text.find('\n');
    if (size_end == std::string_view::npos) return false;
    std::size_t size = 0;
    const auto parsed = std::from_chars(text.data(), text.data() + size_end, size);
    if (parsed.ec != std::errc() || parsed.ptr != text.data() + size_end) return false;
    text.remove_prefix(size_end + 1);
    if (text.size() < size || text.substr(0, size) != sources) return false;
    text.remove_prefix(size);

    Database read;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos) return false; // cut short
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        const std::size_t tab = line.find('\t');
        const std::string_view kind = line.substr(0, tab);
        Fields fields{tab == std::string_view::npos ? std::string_view{} : line.substr(tab)};
        if (kind == "files") {
            read.files = fields.count(1 << 20);
        } else if (kind == "note") {
            read.notes.push_back(fields.text());
        } else if (kind == "over") {
            std::string name = fields.text();
            read.overridden.emplace_back(std::move(name), fields.text());
        } else if (kind == "stock") {
            read.stocks.push_back(read_stock(fields));
            const std::string why = fields.bad ? "" : cached_problem(read.stocks.back());
            if (!why.empty()) {
                if (problem) *problem = "template \"" + read.stocks.back().name + "\": " + why;
                return false;
            }
        } else {
            return false;
        }
        if (fields.bad || !fields.line.empty()) return false;
    }
    database = std::move(read);
    return true;
}

bool read_cache_file(const std::string& path, std::string& text) {
    FileBytes file = read_whole_file(path, {.most = most_cache_bytes, .own = true});
    if (file.fault != ReadFault::none) return false;
    text = std::move(file.bytes);
    return true;
}

std::string write_cache_file(const std::string& path, const std::string& text) {
    // The folders up to the cache's own, private as the cache rules ask.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0700);
    // Whole or not at all, and private; a signal while it is written
    // leaves no half cache behind.
    try {
        OutputFile file;
        open_output(file, path, 0600);
        write_output(file, text.data(), text.size());
        commit_output(file);
    } catch (const Failure& failure) {
        // A cache that cannot be written is no error, only slower; the
        // file beside it goes with the OutputFile.
        return failure.message;
    }
    return "";
}
