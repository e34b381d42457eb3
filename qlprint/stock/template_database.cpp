#include "qlprint/stock/template_database.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>

#include "qlprint/files.h"
#include "qlprint/stock/stock_names.h"
#include "qlprint/stock/template_cache.h"
#include "qlprint/stock/templates.h"
#include "version.h"

namespace {

// Far more than the largest template file (about 100 KB).
constexpr long long most_file_bytes = 16 << 20;

bool ends_with(const std::string& text, const char* end) {
    const std::size_t n = std::strlen(end);
    return text.size() >= n && text.compare(text.size() - n, n, end) == 0;
}

// A file of the database: its path and what says it changed.
struct Source {
    std::string path;
    long long size = 0, seconds = 0, nanoseconds = 0;
};

// The template files of a folder, sorted; its paper sizes file apart.
void list_folder(const std::string& folder, std::vector<Source>& files,
                 std::vector<Source>& papers) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name[0] == '.') continue;
        if (ends_with(name, ".xml") || ends_with(name, ".template")) names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        // The designer's own lists of categories and makers hold no templates.
        if (name == "categories.xml" || name == "vendors.xml") continue;
        Source source{folder + "/" + name};
        struct stat status {};
        if (stat(source.path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
        source.size = status.st_size;
        source.seconds = status.st_mtim.tv_sec;
        source.nanoseconds = status.st_mtim.tv_nsec;
        (name == "paper-sizes.xml" ? papers : files).push_back(source);
    }
}

std::string sources_text(const std::vector<Source>& files, const std::vector<Source>& papers) {
    std::string text;
    char numbers[96];
    for (const auto* list : {&papers, &files})
        for (const Source& source : *list) {
            std::snprintf(numbers, sizeof numbers, "\t%lld\t%lld.%09lld\n", source.size,
                          source.seconds, source.nanoseconds);
            text += source.path + numbers;
        }
    return text;
}

// An alias is its template whole, under its own name: what says which
// product it is (name, maker, part, the file that lists it) is its own,
// and it names its template; all else, the description too, is the
// template's, as an alias's element gives no more.
void resolve_alias(Stock& alias, const Stock& target) {
    Stock resolved = target;
    resolved.name = std::move(alias.name);
    resolved.brand = std::move(alias.brand);
    resolved.part = std::move(alias.part);
    resolved.source = std::move(alias.source);
    resolved.alias_of = target.name;
    alias = std::move(resolved);
}

using Index = std::unordered_map<std::string, std::size_t>;

// The built-in stock each of stocks' families goes to, or null: a family
// is a template and the aliases that name it, directly or through one
// another, and goes to the built-in stock that has the name of one of
// them in the template's own file (the first such in stocks). An alias
// that names a built-in stock itself resolves as any alias does.
std::vector<const Stock*>
family_built_ins(const std::vector<Stock>& stocks,
                 const std::unordered_map<std::string, const Stock*>& built_in,
                 const Index& first_template, const Index& first_alias) {
    const std::size_t none = stocks.size();
    // Each stock's template, by the names its aliases give: none where the
    // chain ends at a built-in stock, at no name, or runs in a ring.
    const auto root_of = [&](std::size_t i) {
        for (std::size_t steps = 0; steps <= stocks.size(); ++steps) {
            if (stocks[i].alias_of.empty()) return i;
            const std::string key = name_key(stocks[i].brand + stocks[i].alias_of);
            if (built_in.count(key)) return none;
            if (const auto it = first_template.find(key); it != first_template.end())
                return it->second;
            const auto it = first_alias.find(key);
            if (it == first_alias.end()) return none;
            i = it->second;
        }
        return none;
    };
    std::vector<std::size_t> roots(stocks.size());
    std::unordered_map<std::size_t, const Stock*> owner;
    for (std::size_t i = 0; i < stocks.size(); ++i) {
        roots[i] = root_of(i);
        const auto found = built_in.find(name_key(stocks[i].brand + stocks[i].part));
        // A family as its maker's file lists it: a template of the user's
        // own keeps the figures the user gave it.
        if (found != built_in.end() && roots[i] != none &&
            stocks[roots[i]].source == stocks[i].source)
            owner.emplace(roots[i], found->second);
    }
    std::vector<const Stock*> families(stocks.size());
    for (std::size_t i = 0; i < stocks.size(); ++i)
        if (const auto it = owner.find(roots[i]); roots[i] != none && it != owner.end())
            families[i] = it->second;
    return families;
}

struct FileNote {
    int skipped = 0;
    std::string first;
    std::string error;
};

using BuiltIns = std::unordered_map<std::string, const Stock*>;
using Notes = std::map<std::string, FileNote>;

// The paper sizes of the first of paper_files that gives any.
std::vector<PaperSize> read_paper_sizes(const std::vector<Source>& paper_files) {
    std::vector<PaperSize> papers;
    for (const Source& source : paper_files) {
        const FileBytes content = read_whole_file(source.path, {.most = most_file_bytes});
        if (content.fault == ReadFault::none) papers = parse_paper_sizes(content.bytes);
        if (!papers.empty()) break;
    }
    return papers;
}

// The stocks of files into database, as their files give them, and what
// each file says into notes.
void read_templates(const std::vector<Source>& files, const std::vector<PaperSize>& papers,
                    Database& database, Notes& notes) {
    for (const Source& source : files) {
        FileNote& note = notes[source.path];
        const FileBytes content = read_whole_file(source.path, {.most = most_file_bytes});
        if (content.fault != ReadFault::none) {
            note.error = content.why;
            continue;
        }
        TemplateFile file = parse_template_file(content.bytes, source.path, papers);
        ++database.files;
        if (!file.error.empty()) {
            note.error = file.error;
            continue;
        }
        note.skipped = file.skipped;
        note.first = file.problem;
        for (Stock& stock : file.stocks)
            database.stocks.push_back(std::move(stock));
    }
}

// The built-in stock of each maker's part, by its name key.
BuiltIns built_in_stocks() {
    BuiltIns built_in;
    for (const Stock& stock : stock_catalogue())
        if (!stock.brand.empty()) built_in[name_key(stock.brand + stock.part)] = &stock;
    return built_in;
}

// What each of all is before aliases are followed: dropped for the
// built-in stock of its name (said in database), its family's built-in
// stock, or a template as it is. The resolved ones by name, the targets
// of aliases.
Index settle_stocks(std::vector<Stock>& all, const BuiltIns& built_in, Database& database,
                    std::vector<bool>& resolved, std::vector<bool>& dropped) {
    // Aliases name a part of the same brand, the first template of that
    // name (the user's own before the system's); one may name another alias.
    Index first_template, first_alias;
    for (std::size_t i = 0; i < all.size(); ++i)
        (all[i].alias_of.empty() ? first_template : first_alias)
            .emplace(name_key(all[i].brand + all[i].part), i);
    const auto family = family_built_ins(all, built_in, first_template, first_alias);

    Index target;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (const auto found = built_in.find(name_key(all[i].brand + all[i].part));
            found != built_in.end()) {
            // Said on the built-in's row, the alias of a template too.
            database.overridden.emplace_back(found->second->name, all[i].source);
            dropped[i] = resolved[i] = true;
        } else if (family[i]) {
            // One product family prints alike: a template, or an alias of
            // one, of a family the built-in stock has a part of takes its
            // figures.
            resolve_alias(all[i], *family[i]);
            resolved[i] = true;
        } else {
            resolved[i] = all[i].alias_of.empty();
        }
        if (resolved[i] && !dropped[i]) target.emplace(name_key(all[i].brand + all[i].part), i);
    }
    return target;
}

// The aliases that name a built-in stock or a resolved one resolved, over
// and over, as one may name another.
void resolve_chains(std::vector<Stock>& all, const BuiltIns& built_in, Index& target,
                    std::vector<bool>& resolved) {
    for (bool progress = true; progress;) {
        progress = false;
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (resolved[i]) continue;
            const std::string key = name_key(all[i].brand + all[i].alias_of);
            if (const auto found = built_in.find(key); found != built_in.end()) {
                resolve_alias(all[i], *found->second);
            } else if (const auto it = target.find(key); it != target.end()) {
                resolve_alias(all[i], all[it->second]);
            } else {
                continue;
            }
            resolved[i] = progress = true;
            target.emplace(name_key(all[i].brand + all[i].part), i);
        }
    }
}

// The first of a name is kept, an alias that names nothing said.
void keep_stocks(std::vector<Stock>& all, const std::vector<bool>& resolved,
                 const std::vector<bool>& dropped, Database& database, Notes& notes) {
    std::unordered_map<std::string, bool> seen;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (dropped[i]) continue;
        if (!resolved[i]) {
            FileNote& note = notes[all[i].source];
            if (note.skipped++ == 0)
                note.first = "template \"" + all[i].name + "\": its equiv \"" + all[i].alias_of +
                             "\" is no template of " + all[i].brand;
            continue;
        }
        if (seen.emplace(name_key(all[i].brand + all[i].part), true).second)
            database.stocks.push_back(std::move(all[i]));
    }
}

// What each of files says, in their order.
void note_files(const std::vector<Source>& files, Notes& notes, Database& database) {
    for (const Source& source : files) {
        const std::string& path = source.path;
        const FileNote& note = notes[path];
        if (!note.error.empty())
            database.notes.push_back(path + ": skipped: " + note.error);
        else if (note.skipped == 1)
            database.notes.push_back(path + ": " + note.first + "; skipped");
        else if (note.skipped > 1)
            database.notes.push_back(path + ": " + std::to_string(note.skipped) +
                                     " templates skipped, the first " + note.first);
    }
}

Database read_files(const std::vector<Source>& files, const std::vector<Source>& paper_files) {
    Database database;
    Notes notes;
    read_templates(files, read_paper_sizes(paper_files), database, notes);
    // The built-in stock wins over a template of the same name.
    const BuiltIns built_in = built_in_stocks();
    std::vector<Stock> all = std::move(database.stocks);
    database.stocks.clear();
    std::vector<bool> resolved(all.size()), dropped(all.size());
    Index target = settle_stocks(all, built_in, database, resolved, dropped);
    resolve_chains(all, built_in, target, resolved);
    keep_stocks(all, resolved, dropped, database, notes);
    note_files(files, notes, database);
    return database;
}

} // namespace

Database load_database(const TemplatePlaces& places) {
    std::vector<Source> files, papers;
    std::vector<std::string> present;
    for (const std::string& folder : places.folders) {
        const std::size_t before = files.size() + papers.size();
        list_folder(folder, files, papers);
        if (files.size() + papers.size() > before) present.push_back(folder);
    }
    // The program itself is a source: a new build may read the files
    // otherwise, so its cache is made anew.
    std::vector<Source> program;
    struct stat self {};
    if (stat("/proc/self/exe", &self) == 0)
        program.push_back(
            {"/proc/self/exe", self.st_size, self.st_mtim.tv_sec, self.st_mtim.tv_nsec});
    const std::string sources = std::string("qlprint ") + qlabels_version + "\n" +
                                sources_text(program, {}) + sources_text(files, papers);
    Database database;
    std::string text, problem;
    if (!places.cache.empty() && read_cache_file(places.cache, text) &&
        read_cache_text(text, sources, database, &problem)) {
        database.folders = present;
        return database;
    }
    database = read_files(files, papers);
    database.folders = present;
    if (!places.cache.empty() && !files.empty())
        if (const std::string why = write_cache_file(places.cache, cache_text(database, sources));
            !why.empty())
            database.notes.push_back("the template cache is not kept (" + why +
                                     "); the templates are read from their files each run");
    // A cache with a template its file could not have given is not one
    // this program wrote: it is set aside, and written anew (this said
    // after, so the new cache does not say it again).
    if (!problem.empty())
        database.notes.push_back(places.cache + ": " + problem +
                                 "; the cache is set aside and the templates read anew");
    return database;
}
