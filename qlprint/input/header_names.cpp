#include "qlprint/input/header_names.h"

#include <charconv>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "qlprint/text.h"

namespace {

// Names as exports write them, by the part each fills; the key of each
// is what a header is compared by, so "Pais" finds "País" and "plz" finds
// "PLZ". A spelling that is another word is listed for itself.
const std::vector<std::pair<Part, std::vector<const char*>>>& names() {
    static const std::vector<std::pair<Part, std::vector<const char*>>> table = {
        // The whole name.
        {Part::name,
         {"Name",
          "Full Name",
          "Display Name",
          "Contact Name",
          "Contact",
          "Addressee",
          "FN",
          "Vollständiger Name",
          "Anzeigename",
          "Nom complet",
          "Nombre completo",
          "Nome completo",
          "Naam",
          "Volledige naam",
          "Weergavenaam",
          "Namn",
          "Fullständigt namn",
          "Navn",
          "Fulde navn",
          "Fullt navn",
          "Imię i nazwisko",
          "Nazwa"}},
        // Its parts. Outlook's "Title" is the name's prefix, as Google's
        // "Name Prefix"; a job's title is "Job Title", not known.
        {Part::prefix,
         {"Name Prefix", "Prefix", "Title", "Salutation", "Anrede", "Titel", "Civilité", "Titre",
          "Tratamiento", "Titolo", "Aanhef", "Tratamento", "Tytuł"}},
        {Part::given,
         {"First Name", "Given Name", "First", "FirstName", "Forename", "Vorname", "Prénom",
          "Nombre", "Nome", "Voornaam", "Primeiro nome", "Förnamn", "Fornavn", "Imię"}},
        {Part::middle,
         {"Middle Name", "Additional Name", "Middle", "Weitere Vornamen", "Zweiter Vorname",
          "Deuxième prénom", "Segundo nombre", "Secondo nome", "Tussenvoegsel", "Segundo nome",
          "Mellannamn", "Mellemnavn", "Drugie imię"}},
        {Part::family,
         {"Last Name", "Family Name", "Surname", "Last", "LastName", "Nachname", "Familienname",
          "Nom", "Nom de famille", "Apellido", "Apellidos", "Cognome", "Achternaam", "Sobrenome",
          "Apelido", "Efternamn", "Efternavn", "Etternavn", "Nazwisko"}},
        {Part::suffix,
         {"Name Suffix", "Suffix", "Namenszusatz", "Suffixe", "Sufijo", "Suffisso", "Achtervoegsel",
          "Sufixo"}},
        // The company; Salesforce's contacts name it "Account Name".
        {Part::company, {"Company",      "Company Name",      "Organization",
                         "Organisation", "Organization Name", "Organization 1 - Name",
                         "Org",          "Account Name",      "Firma",
                         "Unternehmen",  "Société",           "Entreprise",
                         "Empresa",      "Compañía",          "Organización",
                         "Società",      "Azienda",           "Bedrijf",
                         "Organisatie",  "Organização",       "Företag",
                         "Organisasjon", "Firmanavn"}},
        // Street lines.
        {Part::street,
         {"Address",
          "Street",
          "Street Address",
          "Street Address 2",
          "Street Address 3",
          "Address 1",
          "Address 2",
          "Address 3",
          "Address1",
          "Address2",
          "Address3",
          "Address Line 1",
          "Address Line 2",
          "Address Line 3",
          "Street 1",
          "Street 2",
          "Street 3",
          "Straße",
          "Strasse",
          "Straße 2",
          "Straße 3",
          "Strasse 2",
          "Hausnummer",
          "Anschrift",
          "Adresse",
          "Adresse 2",
          "Rue",
          "Rue 2",
          "Dirección",
          "Dirección 2",
          "Calle",
          "Domicilio",
          "Indirizzo",
          "Indirizzo 2",
          "Via",
          "Adres",
          "Straat",
          "Straat 2",
          "Morada",
          "Endereço",
          "Rua",
          "Gatuadress",
          "Gata",
          "Adress",
          "Gade",
          "Vej",
          "Gateadresse",
          "Gate",
          "Ulica"}},
        {Part::po_box, {"Address PO Box"}},
        // Apartment, suite, unit.
        {Part::extended,
         {"Extended Address",
          "Apartment",
          "Apt",
          "Suite",
          "Unit",
          "Apartment/Suite",
          "Apt/Suite",
          "Apartment, suite, etc.",
          "Adresszusatz",
          "Wohnung",
          "Complément d'adresse",
          "Appartement",
          "Piso",
          "Interno",
          "Toevoeging",
          "Complemento",
          "Lägenhet",
          "Lejlighed",
          "Leilighet",
          "Lokal"}},
        // The PO box, in each form.
        {Part::po_box,
         {"PO Box", "P.O. Box", "POBox", "Post Office Box", "Postfach", "Boîte postale", "BP",
          "Apartado de correos", "Apartado postal", "Apartado", "Casella postale", "Postbus",
          "Caixa postal", "Postbox", "Box", "Postboks", "Skrytka pocztowa"}},
        // The city.
        {Part::city,
         {"City",     "Town",   "Locality",   "Ort",       "Stadt",     "Wohnort",    "Ville",
          "Localité", "Ciudad", "Localidad",  "Población", "Municipio", "Città",      "Località",
          "Comune",   "Plaats", "Woonplaats", "Stad",      "Cidade",    "Localidade", "Postort",
          "By",       "Bynavn", "Poststed",   "Sted",      "Miasto",    "Miejscowość"}},
        // The part of a city a post sorts by: suburb, neighbourhood, colonia.
        {Part::district,
         {"District", "Dependent Locality", "Sublocality", "Suburb", "Neighborhood",
          "Neighbourhood", "Stadtteil", "Ortsteil", "Quartier", "Barrio", "Colonia", "Bairro",
          "Frazione", "Wijk", "Dzielnica"}},
        // The state or region.
        {Part::region, {"State",        "Region",      "State Code",        "Province Code",
                        "Province",     "County",      "State/Province",    "State or Province",
                        "State/Region", "Bundesland",  "Bundesland/Kanton", "Kanton",
                        "Région",       "Département", "Province/État",     "Estado",
                        "Provincia",    "Región",      "Estado/Provincia",  "Regione",
                        "Provincie",    "Distrito",    "Estado/Província",  "Län",
                        "Fylke",        "Województwo"}},
        // The postal code.
        {Part::postal_code,
         {"ZIP",
          "ZIP Code",
          "ZipCode",
          "Postal Code",
          "Postcode",
          "Post Code",
          "Zip/Postal Code",
          "Postal/Zip Code",
          "Postal Code/Zip",
          "PLZ",
          "Postleitzahl",
          "Code postal",
          "CP",
          "NPA",
          "Código postal",
          "C.P.",
          "CAP",
          "Codice postale",
          "CEP",
          "Postnummer",
          "Postnr",
          "Kod pocztowy"}},
        // A sorting code after the city: "CEDEX 08".
        {Part::sorting_code, {"Sorting Code", "Cedex"}},
        // The country.
        {Part::country, {"Country",        "Country Code",
                         "Country/Region", "Country or Region",
                         "Land",           "Land/Region",
                         "Staat",          "Pays",
                         "Pays/Région",    "País",
                         "País/Región",    "País o región",
                         "Paese",          "Paese/Area geografica",
                         "Nazione",        "Stato",
                         "Land/Regio",     "País/Região",
                         "Kraj",           "Kraj/Region"}},
        // A whole address in one cell, of several lines.
        {Part::whole,
         {"Mailing Address", "Postal Address", "Full Address", "Adresse complète", "Postanschrift",
          "Dirección postal", "Indirizzo completo", "Postadres"}},
        // A city line in one cell.
        {Part::city_line,
         {"City/State/Zip", "City State Zip", "City, State Zip", "City, State, Zip",
          "City/State/Postal Code", "PLZ/Ort", "PLZ Ort", "Code postal/Ville", "CP/Ville",
          "Postcode/Plaats", "Postnummer/Ort", "Postnr/By", "Postnr/Sted"}},
    };
    return table;
}

// The words that make an address's columns one of a contact's typed
// addresses, before or after its part: "Home Street", "Straße privat",
// "Rue (bureau)", "Calle del trabajo". Salesforce's Mailing and Other,
// and the web shops' Billing and Shipping, are addresses of no type.
constexpr std::pair<const char*, int> groups[] = {
    {"Home", home_group},
    {"Private", home_group},
    {"Personal", home_group},
    {"Privat", home_group},
    {"Domicile", home_group},
    {"Privé", home_group},
    {"Domicilio", home_group},
    {"Particular", home_group},
    {"Casa", home_group},
    {"Thuis", home_group},
    {"Hem", home_group},
    {"Hjem", home_group},
    {"Prywatny", home_group},
    {"Business", work_group},
    {"Work", work_group},
    {"Office", work_group},
    {"Geschäftlich", work_group},
    {"Büro", work_group},
    {"Bureau", work_group},
    {"Travail", work_group},
    {"Trabajo", work_group},
    {"Del trabajo", work_group},
    {"De trabajo", work_group},
    {"Lavoro", work_group},
    {"Ufficio", work_group},
    {"Werk", work_group},
    {"Zakelijk", work_group},
    {"Trabalho", work_group},
    {"Comercial", work_group},
    {"Arbete", work_group},
    {"Arbejde", work_group},
    {"Arbeid", work_group},
    {"Jobb", work_group},
    {"Praca", work_group},
    {"Służbowy", work_group},
    {"Other", 3},
    {"Weitere", 3},
    {"Weiterer", 3},
    {"Weiteres", 3},
    {"Weiteres/r", 3},
    {"Autre", 3},
    {"Otra", 3},
    {"Otro", 3},
    {"Altro", 3},
    {"Overig", 3},
    {"Arbeit", work_group},
    // Spanish and Italian Outlook: "Ciudad de residencia", "Via (uff.)".
    {"Del domicilio", home_group},
    {"De residencia", home_group},
    {"Ab", home_group},
    {"Uff", work_group},
    {"Mailing", 4},
    {"Billing", 5},
    {"Shipping", 6},
    // Shopify's customers: "Default Address Address1", "Default Address Zip".
    {"Default Address", 7},
    {"Delivery", 6},
    {"Rechnung", 5},
    {"Liefer", 6},
};

const std::map<std::string, Part>& parts_by_key() {
    static const std::map<std::string, Part> parts = [] {
        std::map<std::string, Part> table;
        for (const auto& [part, spellings] : names())
            for (const char* spelling : spellings)
                table.emplace(header_key(spelling), part);
        return table;
    }();
    return parts;
}

// The group words by their keys, made once.
const std::vector<std::pair<std::string, int>>& group_keys() {
    static const std::vector<std::pair<std::string, int>> keys = [] {
        std::vector<std::pair<std::string, int>> list;
        for (const auto& [words, group] : groups)
            list.emplace_back(header_key(words), group);
        return list;
    }();
    return keys;
}

std::optional<Part> part_of(const std::string& key) {
    const auto found = parts_by_key().find(key);
    if (found == parts_by_key().end()) return std::nullopt;
    return found->second;
}

std::optional<Part> address_part_of(const std::string& key) {
    const auto part = part_of(key);
    if (part && *part >= Part::street) return part;
    return std::nullopt;
}

// key without the group's words where they stand as words of it, or empty.
std::string without_words(const std::string& key, const std::string& words) {
    const std::string padded = " " + key + " ";
    const std::size_t at = padded.find(" " + words + " ");
    if (at == std::string::npos) return "";
    std::string rest = padded.substr(0, at) + padded.substr(at + words.size() + 1);
    return std::string(trimmed(rest));
}

} // namespace

std::string header_key(const std::string& header) {
    std::string key;
    for (char c : folded(without_accents(header))) {
        if (c == '_' || c == '.' || c == '\t' || c == '(' || c == ')' || c == '\r' || c == '\n')
            c = ' ';
        if (c == ' ' && (key.empty() || key.back() == ' ')) continue;
        key += c;
    }
    while (!key.empty() && key.back() == ' ')
        key.pop_back();
    return key;
}

std::optional<ColumnRole> known_column(const std::string& header) {
    const std::string key = header_key(header);
    if (key.empty()) return std::nullopt;
    if (const auto part = part_of(key)) return ColumnRole{*part, 0};
    // An export's numbered addresses: "Address 2 - Postal Code".
    if (key.starts_with("address ")) {
        const std::size_t dash = key.find(" - ");
        const std::string digits = key.substr(8, dash == std::string::npos ? 0 : dash - 8);
        int number = 0;
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), number);
        if (dash != std::string::npos && error == std::errc() &&
            end == digits.data() + digits.size() && number >= 1 && number <= 99) {
            const std::string part = key.substr(dash + 3);
            if (part == "type" || part == "label") return ColumnRole{Part::type, 10 + number};
            if (const auto found = address_part_of(part)) return ColumnRole{*found, 10 + number};
        }
    }
    for (const auto& [words, group] : group_keys()) {
        const std::string rest = without_words(key, words);
        if (rest.empty()) continue;
        if (const auto part = address_part_of(rest)) return ColumnRole{*part, group};
    }
    return std::nullopt;
}

int label_group(const std::string& label) {
    const std::string key = header_key(label);
    for (const auto& [words, group] : group_keys())
        if (key == words || !without_words(key, words).empty()) return group;
    return 0;
}
