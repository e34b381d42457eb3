// The pattern language of address formats: parts in their order, text
// between them only where both are there, capitals, the own script's
// order, and what a user's pattern may not leave out.
#include <gtest/gtest.h>

#include <set>

#include "qlprint/locale/address_format.h"
#include "qlprint/locale/countries.h"

namespace {

AddressParts parts_of(std::vector<std::string> street, std::string city, std::string region,
                      std::string code) {
    AddressParts parts;
    parts.name = "Ann Lee";
    parts.company = "Lee & Co";
    parts.street = std::move(street);
    parts.city = std::move(city);
    parts.region = std::move(region);
    parts.postal_code = std::move(code);
    return parts;
}

TEST(QlprintAddressFormat, PartsLaidOutByAPattern) {
    using Lines = std::vector<std::string>;
    const struct {
        const char* what;
        AddressFormat format;
        AddressParts parts;
        Lines lines;
    } cases[] = {
        {"every part there",
         {"US", "%N%n%O%n%A%n%C, %S %Z", "CS", ""},
         parts_of({"1 Main St", "Apt 4"}, "Springfield", "il", "62704"),
         {"Ann Lee", "Lee & Co", "1 Main St", "Apt 4", "SPRINGFIELD, IL 62704"}},
        {"a missing region takes its separator with it",
         {"US", "%N%n%O%n%A%n%C, %S %Z", "", ""},
         parts_of({"1 Main St"}, "Springfield", "", "62704"),
         {"Ann Lee", "Lee & Co", "1 Main St", "Springfield 62704"}},
        {"a missing first part takes the separator after it",
         {"DE", "%N%n%O%n%A%n%Z %C", "", ""},
         parts_of({"Königstraße 12"}, "Stuttgart", "BW", ""),
         {"Ann Lee", "Lee & Co", "Königstraße 12", "Stuttgart"}},
        {"a part the pattern lacks is left off, blank lines too",
         {"DE", "%N%n%O%n%A%n%Z %C", "", ""},
         [] {
             AddressParts p = parts_of({"", "Hauptstr. 5", " "}, "Berlin", "Berlin", "10115");
             p.company.clear();
             return p;
         }(),
         {"Ann Lee", "Hauptstr. 5", "10115 Berlin"}},
        {"text before a line's first part goes with it",
         {"JP", "%N%n%A%n〒%Z %C", "", ""},
         parts_of({"1-1"}, "Chiyoda", "", ""),
         {"Ann Lee", "1-1", "Chiyoda"}},
        {"text after a line's last part goes with it; a line of no part is none",
         {"XX", "%N%n%A%n%C (%Z) 100%%%nno part", "", ""},
         parts_of({"1 Rd"}, "Town", "", "A1"),
         {"Ann Lee", "1 Rd", "Town (A1) 100%"}},
        {"a street value's line breaks are lines; capitals by Unicode",
         {"GB", "%N%n%A%n%D%n%C%n%Z", "CZ", ""},
         [] {
             AddressParts p = parts_of({"Flat 2\n3 High St"}, "Leeds", "", "ls1 4ap");
             p.dependent_locality = "Headingley";
             return p;
         }(),
         {"Ann Lee", "Flat 2", "3 High St", "Headingley", "LEEDS", "LS1 4AP"}},
        {"capitals beyond ASCII",
         {"SE", "%N%n%A%n%Z %C", "C", ""},
         parts_of({"Storgatan 1"}, "Malmö", "", "211 22"),
         {"Ann Lee", "Storgatan 1", "211 22 MALMÖ"}},
        {"the own script's order for an address in it",
         {"JP", "%N%n%A%n%C, %S%n%Z", "", "〒%Z%n%S%C%n%A%n%N"},
         parts_of({"丸の内1-1"}, "千代田区", "東京都", "100-0005"),
         {"〒100-0005", "東京都千代田区", "丸の内1-1", "Ann Lee"}},
        {"a place the same as one before it is printed once, on its line or another",
         {"ES", "%N%n%A%n%Z %C%n%S", "", ""},
         parts_of({"Calle Mayor 1"}, "Madrid", "madrid", "28013"),
         {"Ann Lee", "Calle Mayor 1", "28013 Madrid"}},
        {"a place the same as the one before it on its line is printed once",
         {"CN", "%N%n%A%n%S%C%D", "", ""},
         [] {
             AddressParts p = parts_of({"景山前街4号"}, "北京市", "北京市", "");
             p.dependent_locality = "东城区";
             return p;
         }(),
         {"Ann Lee", "景山前街4号", "北京市东城区"}},
        {"Latin letters take the Latin order",
         {"JP", "%N%n%A%n%C, %S%n%Z", "", "〒%Z%n%S%C%n%A%n%N"},
         parts_of({"1-1 Marunouchi"}, "Chiyoda-ku", "Tōkyō", "100-0005"),
         {"Ann Lee", "1-1 Marunouchi", "Chiyoda-ku, Tōkyō", "100-0005"}},
        {"the plain layout keeps every part",
         plain_format(),
         [] {
             AddressParts p = parts_of({"1 Rd"}, "Town", "Shire", "12345");
             p.dependent_locality = "Village";
             p.sorting_code = "CEDEX 9";
             return p;
         }(),
         {"Ann Lee", "Lee & Co", "1 Rd", "Village", "Town, Shire 12345 CEDEX 9"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(formatted_lines(c.parts, c.format), c.lines);
    }
}

TEST(QlprintAddressFormat, WhatAUsersPatternMayNotBe) {
    EXPECT_EQ(pattern_fault("%N%n%O%n%A%n%Z %C"), "");
    EXPECT_EQ(pattern_fault("%O%n%N%n%A%n%Z %C %X 100%%"), "");
    const struct {
        const char* pattern;
        const char* fault;
    } cases[] = {
        {"%N%n%O%n%A%n%Q %C", "has \"%Q\""},
        {"%N%n%O%n%A%n%C%", "ends in a \"%\""},
        {"%N%n%O%n%A %Z%n%C", "has \"%A\" (the street lines) beside more"},
        {"%N%n%O%nStreet: %A%n%C", "has \"%A\" (the street lines) beside more"},
        {"%N%n%A%n%Z %C", "has no \"%O\""},
        {"%N%n%O%n%A%n%Z", "has no \"%C\""},
        {"", "has no \"%N\""},
    };
    for (const auto& c : cases)
        EXPECT_NE(pattern_fault(c.pattern).find(c.fault), std::string::npos)
            << c.pattern << ": " << pattern_fault(c.pattern);
}

TEST(QlprintAddressFormat, TheBuiltInTableIsSound) {
    std::set<std::string> codes;
    for (const AddressFormat& format : built_in_formats()) {
        SCOPED_TRACE(format.code);
        EXPECT_TRUE(codes.insert(format.code).second) << "twice";
        EXPECT_EQ(format.code.size(), 2u);
        EXPECT_EQ(pattern_fault(format.pattern), "");
        EXPECT_EQ(format.local.empty() ? "" : pattern_fault(format.local), "");
        EXPECT_EQ(format.upper.find_first_not_of("NOACDSZX"), std::string::npos);
        EXPECT_EQ(built_in_format(format.code), &format);
    }
    EXPECT_EQ(built_in_format("ZZ"), nullptr);
    // Every country iso-codes knows has one.
    const CountryTable& table = country_table();
    ASSERT_EQ(table.problem, "");
    EXPECT_GE(table.countries.size(), 249u);
    for (const Country& country : table.countries)
        EXPECT_NE(built_in_format(country.code), nullptr) << country.code << " " << country.name;
}

} // namespace
