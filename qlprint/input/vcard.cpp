#include "qlprint/input/vcard.h"

#include <array>
#include <deque>
#include <map>

#include "qlprint/diagnostics.h"
#include "qlprint/input/vcard_property.h"
#include "qlprint/locale/language.h"

namespace {

// What a card's values are read with.
struct CardReading {
    bool lists = true; // 3.0 and 4.0 have list values; 2.1 has none
    const std::vector<std::string>& languages;
    const std::string& name;
};

// The components of a structured value (N, ADR, ORG), each unescaped; in
// 3.0 and later a component's list values joined by between.
std::vector<std::string> components(const VcardProperty& property, const CardReading& reading,
                                    const char* between) {
    std::vector<std::string> parts;
    for (const std::string& raw : split(property.value, ';')) {
        std::string part;
        for (const std::string& item :
             reading.lists ? split(raw, ',') : std::vector<std::string>{raw}) {
            const std::string text = decoded(property, unescaped(item), reading.name);
            if (text.empty()) continue;
            if (!part.empty()) part += between;
            part += text;
        }
        parts.push_back(part);
    }
    return parts;
}

std::string component(const std::vector<std::string>& parts, std::size_t k) {
    // A value may stop early: "Doe;Jane" has no part 2, which then reads as empty.
    return k < parts.size() ? parts[k] : "";
}

AddressType address_type(const VcardProperty& property) {
    AddressType type = AddressType::any;
    for (const std::string& word : property.types) {
        if (word == "home") type = type | AddressType::home;
        if (word == "work") type = type | AddressType::work;
    }
    return type;
}

// Of the properties named key, the values to read: one of each set of
// alternatives (the same ALTID; with one alone, every one of that name),
// the one in the language wanted, else the first.
std::vector<const VcardProperty*> chosen(const std::vector<VcardProperty>& card, const char* key,
                                         const CardReading& reading, bool one_alone) {
    std::vector<std::vector<const VcardProperty*>> sets;
    std::map<std::string, std::size_t> by_altid; // the set of each ALTID
    for (const VcardProperty& property : card) {
        if (property.name != key) continue;
        if (one_alone && !sets.empty()) {
            sets[0].push_back(&property);
            continue;
        }
        if (!property.altid.empty()) {
            const auto [at, added] = by_altid.emplace(property.altid, sets.size());
            if (!added) {
                sets[at->second].push_back(&property);
                continue;
            }
        }
        sets.push_back({&property});
    }
    std::vector<const VcardProperty*> values;
    for (const auto& set : sets) {
        const VcardProperty* best = set[0];
        std::size_t best_rank = language_rank(reading.languages, best->language);
        for (const VcardProperty* property : set)
            if (const std::size_t rank = language_rank(reading.languages, property->language);
                rank < best_rank) {
                best = property;
                best_rank = rank;
            }
        values.push_back(best);
    }
    return values;
}

// The address an ADR gives: its seven parts (PO box; extended address;
// street; locality; region; postal code; country), street list values
// lines of their own; without parts, its LABEL's lines.
PostalAddress address_of(const VcardProperty& property, const CardReading& reading) {
    const auto parts = components(property, reading, "\n");
    PostalAddress address;
    address.type = address_type(property);
    address.line = property.line;
    address.street = {component(parts, 2), component(parts, 1), component(parts, 0)};
    address.city = component(parts, 3);
    address.region = component(parts, 4);
    address.postal_code = component(parts, 5);
    address.country = component(parts, 6);
    if (address.empty() && !property.label.empty())
        address.lines = {decoded(property, property.label, reading.name)};
    return address;
}

// A card's contact from its properties, read once all are there (2.1's
// VERSION may come last).
Contact contact_of(const std::vector<VcardProperty>& card, int begun,
                   const std::vector<std::string>& languages, const std::string& name) {
    CardReading reading{true, languages, name};
    for (const VcardProperty& property : card)
        if (property.name == "VERSION")
            reading.lists = property.value.find("2.1") == std::string::npos;
    Contact contact;
    contact.line = begun;
    const std::vector<const VcardProperty*> addresses = chosen(card, "ADR", reading, false);
    for (const VcardProperty* property : addresses) {
        // Apple's X-ABADR gives the country's code beside an ADR of its group.
        PostalAddress address = address_of(*property, reading);
        for (const VcardProperty& code : card)
            if (code.name == "X-ABADR" && !code.group.empty() && code.group == property->group)
                address.country_code = code.value;
        contact.addresses.push_back(std::move(address));
    }

    // The name and company follow the address: where no language wanted
    // is there, the first address's language comes next, so a card reads
    // in one language whatever order its alternatives are in.
    std::vector<std::string> card_languages = languages;
    for (const VcardProperty* property : addresses)
        if (!property->language.empty()) {
            for (const std::string& tag : language_tags(property->language))
                card_languages.push_back(tag);
            break;
        }
    const CardReading names{reading.lists, card_languages, name};
    for (const VcardProperty* property : chosen(card, "FN", names, true))
        contact.name = decoded(*property, unescaped(property->value), name);
    for (const VcardProperty* property : chosen(card, "N", names, true)) {
        const auto parts = components(*property, names, " ");
        contact.family = component(parts, 0);
        contact.given = component(parts, 1);
        contact.middle = component(parts, 2);
        contact.prefix = component(parts, 3);
        contact.suffix = component(parts, 4);
    }
    for (const VcardProperty* property : chosen(card, "ORG", names, true))
        contact.company = component(components(*property, names, ", "), 0);
    for (const VcardProperty& property : card)
        if (property.name == "X-ABSHOWAS")
            contact.shown_as_company = same_word(property.value, "COMPANY");

    // A 3.0 LABEL is the address lines where no ADR of its types has
    // parts: it fills the first empty ADR of them, else is one itself.
    // Kept per type (the flags' four values), so a card of many is read
    // in one pass.
    std::array<std::deque<std::size_t>, 4> empty;
    std::array<bool, 4> has_parts{};
    for (std::size_t k = 0; k < contact.addresses.size(); ++k) {
        const auto type = static_cast<unsigned>(contact.addresses[k].type);
        if (contact.addresses[k].empty())
            empty[type].push_back(k);
        else
            has_parts[type] = true;
    }
    for (const VcardProperty* property : chosen(card, "LABEL", reading, false)) {
        PostalAddress label;
        label.type = address_type(*property);
        label.line = property->line;
        label.lines = {decoded(*property, unescaped(property->value), name)};
        const auto type = static_cast<unsigned>(label.type);
        if (!empty[type].empty()) {
            contact.addresses[empty[type].front()].lines = label.lines;
            empty[type].pop_front();
        } else if (!has_parts[type]) {
            contact.addresses.push_back(std::move(label));
        }
    }
    return contact;
}

// Whether a property is one a label is made of (a PHOTO is not kept).
bool is_read(const std::string& key) {
    for (const char* read : {"VERSION", "FN", "N", "ORG", "X-ABSHOWAS", "ADR", "LABEL", "X-ABADR"})
        if (key == read) return true;
    return false;
}

} // namespace

bool looks_like_vcard(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && text.size() - first >= 11 &&
           same_word(text.substr(first, 11), "BEGIN:VCARD");
}

std::vector<Contact> parse_vcards(std::string_view text, const std::string& name,
                                  const std::vector<std::string>& languages) {
    std::vector<Contact> contacts;
    bool inside = false;
    int begun = 0;
    std::vector<VcardProperty> card;
    for (const VcardLine& line : vcard_lines(text)) {
        const std::string where = name + " line " + std::to_string(line.number);
        if (!inside && !looks_like_vcard(line.text))
            fail(where + ": outside any vCard (BEGIN:VCARD ... END:VCARD)");
        VcardProperty property = parse_property(line.text, line.number, name);
        if (property.name == "BEGIN" && same_word(property.value, "VCARD")) {
            if (inside)
                fail(where + ": a vCard begins inside the one begun at line " +
                     std::to_string(begun) + ", which has no END:VCARD");
            inside = true;
            begun = line.number;
            card.clear();
        } else if (property.name == "END") {
            contacts.push_back(contact_of(card, begun, languages, name));
            inside = false;
        } else if (is_read(property.name)) {
            card.push_back(std::move(property));
        }
    }
    if (inside)
        fail(name + " line " + std::to_string(begun) + ": a vCard begun here has no END:VCARD");
    return contacts;
}
