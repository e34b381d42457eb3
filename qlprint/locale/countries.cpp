#include "qlprint/locale/countries.h"

#include <glib.h>
#include <json-glib/json-glib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <unordered_map>

#include "qlprint/locale/mo_catalog.h"
#include "qlprint/text.h"

namespace {

constexpr std::string_view domain_file = "LC_MESSAGES/iso_3166-1.mo";
constexpr std::size_t none = static_cast<std::size_t>(-1);

// country_aliases.txt, as the build made it a literal.
// clang-format off
constexpr std::string_view aliases_table =
#include "country_aliases_table.inc"
    ;
// clang-format on

std::string ascii_upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

bool is_ascii_letters(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
}

// Which of a country's messages a translation is of: where one catalogue
// gives two countries the same name, the one it names by its name or
// common name wins over the one it names by its official name.
enum class Kind { name, official };

struct MessageOf {
    std::size_t country;
    Kind kind;
};

// One vote of a catalogue for the country of a name.
struct Votes {
    std::vector<std::pair<std::size_t, std::size_t>> counts; // country, catalogues
    void add(std::size_t country) {
        for (auto& [c, n] : counts)
            if (c == country) {
                ++n;
                return;
            }
        counts.emplace_back(country, 1);
    }
    // The country most catalogues give the name, the first in iso-codes'
    // order among equals.
    std::size_t winner() const {
        std::size_t best = none, most = 0;
        for (const auto& [c, n] : counts)
            if (n > most || (n == most && c < best)) best = c, most = n;
        return best;
    }
};

// One catalogue's countries by a key of their translations: the country
// it gives each key, settled by Kind and then iso-codes' order.
using KeyIndex = std::unordered_map<std::string, MessageOf>;

void add_to(KeyIndex& index, std::string key, MessageOf message) {
    const auto [at, added] = index.emplace(std::move(key), message);
    if (added) return;
    const MessageOf& had = at->second;
    if (message.kind < had.kind || (message.kind == had.kind && message.country < had.country))
        at->second = message;
}

// A translation of a country's message, as found in a catalogue.
struct Translated {
    std::string_view text; // in the catalogue's bytes
    MessageOf of;
};

struct Catalogue {
    std::optional<MoCatalog> mo;
    std::vector<Translated> translated; // of its messages, UTF-8 and not empty
    bool indexed = false;
    std::unordered_map<std::string, std::size_t> by_key; // folded key -> country
};

} // namespace

struct CountryData {
    std::string locale_dir;
    std::unordered_map<std::string, std::size_t> by_code;  // "DE", "DEU"
    std::unordered_map<std::string, std::size_t> by_name;  // English names and aliases, by key
    std::unordered_map<std::string, MessageOf> by_message; // msgid as written

    std::mutex lock;                             // over all below: they grow as names are looked up
    std::map<std::string, Catalogue> catalogues; // by folder name, as read
    bool all_read = false;
    std::vector<Catalogue*> installed; // every installed one, by folder name
    // Every catalogue's vote for a name by its key, built only when a name
    // is not found by its spelling (folding them all takes the time).
    bool folded_built = false;
    std::unordered_map<std::string, Votes> folded_votes;
    std::unordered_map<std::string, std::size_t> memo; // languages '\n' written -> country
};

namespace {

// The catalogue of a folder, read the first time and kept with the
// translations of countries' messages it has.
Catalogue& catalogue_in(CountryData& data, const std::string& folder) {
    const auto [at, added] = data.catalogues.try_emplace(folder);
    Catalogue& catalogue = at->second;
    if (!added) return catalogue;
    catalogue.mo = read_mo_catalog(data.locale_dir + "/" + folder + "/" + std::string(domain_file));
    if (!catalogue.mo) return catalogue;
    std::string original;
    for (std::size_t i = 0; i < message_count(*catalogue.mo); ++i) {
        const MoMessage message = message_at(*catalogue.mo, i);
        if (message.translation.empty() ||
            first_invalid_utf8(message.translation) != std::string_view::npos)
            continue;
        original = message.original;
        const auto of = data.by_message.find(original);
        if (of != data.by_message.end())
            catalogue.translated.push_back({message.translation, of->second});
    }
    return catalogue;
}

Catalogue& indexed(Catalogue& catalogue) {
    if (catalogue.indexed) return catalogue;
    KeyIndex index;
    for (const Translated& t : catalogue.translated)
        add_to(index, folded_name(t.text), t.of);
    for (auto& [key, of] : index)
        catalogue.by_key.emplace(key, of.country);
    catalogue.indexed = true;
    return catalogue;
}

// The folders of a tag's catalogues, the most particular first: "pt_BR"
// then "pt" for pt-br, "zh_Hant_TW" then "zh" for zh-hant-tw. None for a
// tag that is not letters, digits and '-', so none names a path elsewhere.
std::vector<std::string> catalogue_folders(std::string_view tag) {
    for (const char c : tag)
        if (!(c == '-' || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return {};
    const std::string primary(tag.substr(0, tag.find('-')));
    if (primary.empty()) return {};
    std::vector<std::string> folders;
    if (primary.size() < tag.size()) {
        std::string folder = primary;
        std::string_view rest = tag.substr(primary.size() + 1);
        while (!rest.empty()) {
            std::string subtag(rest.substr(0, rest.find('-')));
            rest.remove_prefix(std::min(rest.size(), subtag.size() + 1));
            if (subtag.empty()) continue;
            if (subtag.size() == 2) subtag = ascii_upper(subtag);
            if (subtag.size() == 4) subtag[0] = ascii_upper(subtag.substr(0, 1))[0];
            folder += "_" + subtag;
        }
        folders.push_back(folder);
    }
    folders.push_back(primary);
    return folders;
}

bool is_english(std::string_view tag) {
    return tag.substr(0, tag.find('-')) == "en";
}

void read_every_catalogue(CountryData& data) {
    if (data.all_read) return;
    data.all_read = true;
    std::error_code error;
    std::vector<std::string> folders;
    for (const auto& entry : std::filesystem::directory_iterator(data.locale_dir, error)) {
        const std::filesystem::path file = entry.path() / domain_file;
        if (std::filesystem::is_regular_file(file, error))
            folders.push_back(entry.path().filename());
    }
    std::sort(folders.begin(), folders.end());
    for (const std::string& folder : folders)
        if (Catalogue& catalogue = catalogue_in(data, folder); catalogue.mo)
            data.installed.push_back(&catalogue);
}

bool same_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// The country every catalogue gives text spelt as it is (ASCII letters in
// either case), by their votes: a scan of bytes, no folding, so a name
// most often found this way is found in a fraction of the time.
std::size_t spelt_vote(const CountryData& data, std::string_view text) {
    Votes votes;
    for (const Catalogue* catalogue : data.installed) {
        const MessageOf* best = nullptr;
        for (const Translated& t : catalogue->translated) {
            if (!same_ascii_case(trimmed(t.text, " \t."), text)) continue;
            if (!best || t.of.kind < best->kind ||
                (t.of.kind == best->kind && t.of.country < best->country))
                best = &t.of;
        }
        if (best) votes.add(best->country);
    }
    return votes.winner();
}

void build_folded_votes(CountryData& data) {
    if (data.folded_built) return;
    data.folded_built = true;
    for (Catalogue* catalogue : data.installed)
        for (const auto& [key, country] : indexed(*catalogue).by_key)
            data.folded_votes[key].add(country);
}

std::size_t vote_in(const std::unordered_map<std::string, Votes>& votes, const std::string& key) {
    const auto found = votes.find(key);
    return found == votes.end() ? none : found->second.winner();
}

// The country of written by the tiers of find_country, cheapest first.
std::size_t resolve(CountryData& data, std::string_view written,
                    const std::vector<std::string>& languages) {
    const std::string text = name_spaced(written);
    if (text.empty()) return none;
    if ((text.size() == 2 || text.size() == 3) && is_ascii_letters(text)) {
        const auto code = data.by_code.find(ascii_upper(text));
        if (code != data.by_code.end()) return code->second;
    }
    const std::string key = folded_name(text);
    if (const auto name = data.by_name.find(key); name != data.by_name.end()) return name->second;
    for (const std::string& tag : languages) {
        if (is_english(tag)) continue;
        for (const std::string& folder : catalogue_folders(tag)) {
            const Catalogue& catalogue = indexed(catalogue_in(data, folder));
            if (const auto found = catalogue.by_key.find(key); found != catalogue.by_key.end())
                return found->second;
        }
    }
    read_every_catalogue(data);
    if (const std::size_t spelt = spelt_vote(data, text); spelt != none) return spelt;
    build_folded_votes(data);
    return vote_in(data.folded_votes, key);
}

std::string member(JsonObject* object, const char* name) {
    if (!json_object_has_member(object, name)) return "";
    JsonNode* node = json_object_get_member(object, name);
    if (JSON_NODE_HOLDS_VALUE(node) && json_node_get_value_type(node) == G_TYPE_STRING)
        return json_node_get_string(node);
    return "";
}

// The countries of iso-codes' JSON text; false when it is not such a table.
// official holds each country's official name ("" for none), for Kind.
bool read_countries(const std::string& text, std::vector<Country>& countries,
                    std::vector<std::string>& official, std::string& why) {
    JsonParser* parser = json_parser_new();
    GError* error = nullptr;
    bool read = false;
    if (!json_parser_load_from_data(parser, text.data(), static_cast<gssize>(text.size()),
                                    &error)) {
        why = error->message;
        g_error_free(error);
    } else if (JsonNode* root = json_parser_get_root(parser);
               !root || !JSON_NODE_HOLDS_OBJECT(root) ||
               !json_object_has_member(json_node_get_object(root), "3166-1") ||
               !JSON_NODE_HOLDS_ARRAY(
                   json_object_get_member(json_node_get_object(root), "3166-1"))) {
        why = "not a table of countries (no \"3166-1\" list)";
    } else {
        JsonArray* list =
            json_node_get_array(json_object_get_member(json_node_get_object(root), "3166-1"));
        for (guint i = 0; i < json_array_get_length(list); ++i) {
            JsonNode* node = json_array_get_element(list, i);
            if (!JSON_NODE_HOLDS_OBJECT(node)) continue;
            JsonObject* entry = json_node_get_object(node);
            Country country;
            country.code = member(entry, "alpha_2");
            const std::string name = member(entry, "name");
            if (country.code.size() != 2 || !is_ascii_letters(country.code) || name.empty())
                continue;
            country.code = ascii_upper(country.code);
            country.alpha3 = ascii_upper(member(entry, "alpha_3"));
            country.numeric = member(entry, "numeric");
            const std::string official_name = member(entry, "official_name");
            const std::string common = member(entry, "common_name");
            country.name = common.empty() ? name : common;
            for (const std::string& message : {name, official_name, common})
                if (!message.empty()) country.messages.push_back(message);
            countries.push_back(std::move(country));
            official.push_back(official_name);
        }
        read = true;
    }
    g_object_unref(parser);
    return read;
}

void index_names(CountryTable& table, const std::vector<std::string>& official) {
    CountryData& data = *table.data;
    for (std::size_t i = 0; i < table.countries.size(); ++i) {
        const Country& country = table.countries[i];
        // The first of a code or name wins: iso-codes' order settles any
        // that repeat.
        data.by_code.emplace(country.code, i);
        if (country.alpha3.size() == 3 && is_ascii_letters(country.alpha3))
            data.by_code.emplace(country.alpha3, i);
        for (std::size_t m = 0; m < country.messages.size(); ++m) {
            const std::string& message = country.messages[m];
            const bool by_official =
                message == official[i] && message != country.messages[0] && message != country.name;
            data.by_message.emplace(message,
                                    MessageOf{i, by_official ? Kind::official : Kind::name});
            data.by_name.emplace(folded_name(country.messages[m]), i);
        }
    }
    // Aliases after the names, so that none hides one of iso-codes' names.
    std::istringstream aliases{std::string(aliases_table)};
    for (std::string line; std::getline(aliases, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t tab = line.find('\t');
        if (line.empty() || line[0] == '#' || tab == std::string::npos) continue;
        const std::string code =
            ascii_upper(std::string(trimmed(std::string_view(line).substr(0, tab))));
        const std::string name = folded_name(std::string_view(line).substr(tab + 1));
        const auto country = data.by_code.find(code);
        if (code.size() == 2 && country != data.by_code.end() && !name.empty())
            data.by_name.emplace(name, country->second);
    }
}

} // namespace

CountryTable load_country_table(const CountryPlaces& places) {
    CountryTable table;
    table.data = std::make_shared<CountryData>();
    table.data->locale_dir = places.locale_dir;
    std::ifstream file(places.json, std::ios::binary);
    if (!file) {
        table.problem = places.json + ": " + std::strerror(errno);
        return table;
    }
    std::ostringstream text;
    text << file.rdbuf();
    std::string why;
    std::vector<std::string> official;
    if (!read_countries(text.str(), table.countries, official, why)) {
        table.problem = places.json + ": " + why;
        table.countries.clear();
        return table;
    }
    index_names(table, official);
    return table;
}

const CountryTable& country_table() {
    static const CountryTable table = load_country_table(CountryPlaces{});
    return table;
}

const Country* find_country(const CountryTable& table, std::string_view written,
                            const std::vector<std::string>& languages) {
    if (!table.data || table.countries.empty()) return nullptr;
    CountryData& data = *table.data;
    std::string memo_key;
    for (const std::string& tag : languages)
        memo_key += tag + ':';
    memo_key += '\n';
    memo_key += written;
    const std::lock_guard<std::mutex> hold(data.lock);
    auto [at, added] = data.memo.try_emplace(std::move(memo_key), none);
    if (added) at->second = resolve(data, written, languages);
    return at->second == none ? nullptr : &table.countries[at->second];
}

const Country* country_by_code(const CountryTable& table, std::string_view code) {
    if (!table.data || code.size() != 2 || !is_ascii_letters(code)) return nullptr;
    const auto found = table.data->by_code.find(ascii_upper(std::string(code)));
    return found == table.data->by_code.end() ? nullptr : &table.countries[found->second];
}

std::string country_line(const CountryTable& table, const Country& country,
                         const std::vector<std::string>& languages) {
    if (table.data && !country.messages.empty()) {
        CountryData& data = *table.data;
        const std::lock_guard<std::mutex> hold(data.lock);
        for (const std::string& tag : languages) {
            if (is_english(tag)) break;
            for (const std::string& folder : catalogue_folders(tag)) {
                const Catalogue& catalogue = catalogue_in(data, folder);
                if (!catalogue.mo) continue;
                // The common name's translation, else the name's.
                for (const std::string& message : {country.name, country.messages.front()}) {
                    const std::string_view text = translation(*catalogue.mo, message);
                    if (!text.empty() && first_invalid_utf8(text) == std::string_view::npos)
                        return capitals(text);
                }
            }
        }
    }
    return capitals(country.name);
}
