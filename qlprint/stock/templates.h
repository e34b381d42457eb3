// The label template database that the desktop's label designer ships
// (XML files of <Template> elements, one a product), read at run time with
// libxml2: the system's data folders and the user's own templates. Each
// template becomes a Stock; an alias (equiv) takes the geometry of the
// template it names; a template qlprint cannot print is kept, with why.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "qlprint/stock/stock.h"

// A named paper, from the database's paper-sizes.xml.
struct PaperSize {
    std::string id; // "US-Letter"
    std::string name;
    double width = 0, height = 0;
};

// One file's templates. Aliases come back unresolved (alias_of holds the
// part they name, geometry empty); a template whose numbers cannot be
// read is left out and counted in problem, the first one said. A file that
// is not XML, has a document type declaration (templates never do; it
// could expand entities), or is not a template file gives error.
struct TemplateFile {
    std::vector<Stock> stocks;
    int skipped = 0;
    std::string problem; // the first skipped template and why
    std::string error;   // the whole file is not read
};
TemplateFile parse_template_file(std::string_view text, const std::string& path,
                                 const std::vector<PaperSize>& papers);

// What keeps a template's label from being read at all, or empty: a CD's
// hole not inside its disc, a continuous label longer at least than at
// most, no layout, a label of no size. The cache's templates answer to it
// as the files' do.
std::string label_problem(const Stock& stock);

// The paper sizes of a paper-sizes.xml; none when it cannot be read.
std::vector<PaperSize> parse_paper_sizes(std::string_view text);
