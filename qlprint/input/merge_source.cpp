#include "qlprint/input/merge_source.h"

#include <utility>

#include "qlprint/files.h"
#include "qlprint/input/csv.h"
#include "qlprint/input/csv_fields.h"
#include "qlprint/input/text_encoding.h"
#include "qlprint/input/vcard.h"
#include "qlprint/locale/countries.h"
#include "qlprint/locale/language.h"

namespace {

// Whatever is not home or work becomes any, the empty text included, so check_merge_choice has to
// refuse a misspelt type first.
AddressType type_of(const std::string& type) {
    return type == "home"   ? AddressType::home
           : type == "work" ? AddressType::work
                            : AddressType::any;
}

} // namespace

void check_merge_choice(const MergeChoice& choice) {
    if (!choice.format.empty() && choice.format != "csv" && choice.format != "vcard")
        fail("--merge-format: " + quoted(choice.format) + " is not csv or vcard");
    if (!choice.type.empty() && choice.type != "home" && choice.type != "work")
        fail("--merge-type: " + quoted(choice.type) + " is not home or work");
    if (!choice.header.empty() && choice.header != "yes" && choice.header != "no")
        fail("--header: " + quoted(choice.header) + " is not yes or no");
    // --fields names the very columns to print, so a type cannot choose
    // among them; the columns of a home address are named instead.
    if (!choice.type.empty() && !choice.fields.empty())
        fail("--merge-type: not with --fields, which names the columns printed (name those of "
             "the " +
             choice.type + " address in it)");
}

std::vector<MergeRecord> parse_merge(std::string_view bytes, const MergeChoice& choice,
                                     const std::string& name, Reports& reports) {
    check_merge_choice(choice);
    const AddressType type = type_of(choice.type);
    AddressStyle style{"", choice.home_country, language_tags(choice.language), choice.formats};
    if (const Country* home = find_country(country_table(), choice.home_country, style.languages))
        style.home = home->code;
    // A vCard file in 8 bits without a byte order mark is read as it is:
    // its values say their own CHARSET and are converted one by one.
    const bool raw_vcard =
        choice.encoding.empty() && detected_encoding(bytes).empty() &&
        (choice.format == "vcard" || (choice.format.empty() && looks_like_vcard(bytes)));
    std::string text;
    if (raw_vcard) {
        text = bytes;
        check_text(text, name);
    } else {
        text = decode_merge_text(bytes, choice.encoding, name);
    }
    const bool vcard =
        choice.format == "vcard" || (choice.format.empty() && looks_like_vcard(text));

    std::vector<MergeRecord> records;
    if (vcard) {
        if (!choice.fields.empty()) fail("--fields: only for CSV, not for vCard");
        if (!choice.header.empty()) fail("--header: only for CSV, not for vCard");
        RecordList list;
        for (const Contact& contact : parse_vcards(text, name, language_tags(choice.language)))
            add_contact(list, contact, type, style);
        const std::string left_out = left_out_report(list, type, name);
        if (!left_out.empty()) report(reports, left_out);
        const std::string unknown = unknown_countries_report(list, name);
        if (!unknown.empty()) notice(reports, unknown);
        records = std::move(list.records);
    } else {
        const CsvTable table = parse_csv(text, detect_separator(text), name);
        CsvChoice csv{choice.fields, type, style, choice.header};
        records = csv_records(table, csv, name, reports);
    }
    if (records.empty()) fail(name + ": no addresses in it; nothing printed");
    if (records.size() > max_merge_records)
        fail(name + " " + record_name(records[max_merge_records]) + ": more than " +
             std::to_string(max_merge_records) + " labels");
    for (const MergeRecord& record : records)
        if (record.lines.size() > max_record_lines)
            fail(name + " " + record_name(record) + ": " + std::to_string(record.lines.size()) +
                 " lines; a label holds " + std::to_string(max_record_lines) +
                 (vcard ? "" : " (--fields chooses the columns)"));
    return records;
}

std::string read_merge_bytes(const std::string& path, int fd) {
    // Read to its end whatever it is (a pipe, a FIFO), the open waiting for
    // a FIFO's writer.
    const bool standard_input = path == "-";
    FileBytes file = standard_input
                         ? read_whole_stream(fd, max_merge_bytes)
                         : read_whole_file(path, {.most = max_merge_bytes, .stream = true});
    if (file.fault != ReadFault::none)
        fail((standard_input ? "standard input" : path) + ": " + file.why);
    // A member of a local is not moved by a plain return, so without std::move the whole file
    // would be copied.
    return std::move(file.bytes);
}
