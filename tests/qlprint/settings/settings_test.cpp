// Where the stock, start and offsets come from, highest first: qlprint's
// options, the environment, the configuration file; and every way a
// setting can be bad, each failing with its source and value.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "qlprint/diagnostics.h"
#include "qlprint/length.h"
#include "qlprint/settings/options.h"
#include "qlprint/settings/settings.h"
#include "qlprint/stock/stock_list.h"
#include "tests/qlprint/qlprint_helpers.h"

namespace {

// Offsets are kept in points, so an expected "-2m" is written -2 * mm.
constexpr double mm = points_per_mm;

// A home with the configuration file text (none when text is null).
struct Home {
    // dir has to stand before xdg: members are initialised in the order of their declaration, and
    // xdg is built from dir's path.
    ScratchDir dir;
    std::string xdg;
    // The directories are made even without a text, so a null text tests a missing file in a
    // directory that exists. An empty text would give an empty file instead.
    explicit Home(const char* text) : xdg(dir.file("config")) {
        mkdir(xdg.c_str(), 0755);
        mkdir((xdg + "/qlprint").c_str(), 0755);
        if (text) write_file(xdg + "/qlprint/qlprint.conf", text);
    }
    std::string conf() const { return xdg + "/qlprint/qlprint.conf"; }
};

// One set of sources. A null pointer is a variable or file that is not there, while "" is a
// variable set to nothing, and the two are tested apart.
struct Case {
    const char* what;
    std::vector<std::string> args; // after the job file
    const char* stock_env;
    const char* start_env;
    const char* offset_env;
    const char* conf;
};

// Takes the same way as the program, from words to options to settings, but with the environment
// handed over as a struct, so a case needs no change to the test process's own variables.
Settings settings_of(const Case& c, const Home& home) {
    std::vector<std::string> args{"name.fil"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Options options = parse_options(args);
    SettingsEnvironment environment;
    environment.stock = c.stock_env;
    environment.start = c.start_env;
    environment.offset = c.offset_env;
    environment.xdg_config_home = home.xdg.c_str();
    environment.xdg_data_dirs = home.dir.path.c_str(); // no template database
    return resolve_settings(options.settings, environment);
}

// Gives the message of the Failure, whether the options or the settings threw it, and an empty
// string when all was accepted. A bad setting that is let through therefore fails its comparison.
std::string failure_of(const Case& c, const Home& home) {
    try {
        settings_of(c, home);
    } catch (const Failure& failure) {
        return failure.message;
    }
    return "";
}

TEST(QlprintSettings, ShowComesFromTheOptionTheVariableOrTheFile) {
    const struct {
        const char* what;
        bool option;
        const char* variable;
        const char* conf;
        ShowKind show;
    } cases[] = {
        {"none given", false, nullptr, nullptr, ShowKind::off},
        {"the file's yes", false, nullptr, "show = yes\n", ShowKind::automatic},
        {"the variable's 0 over the file", false, "0", "show = yes\n", ShowKind::off},
        {"the variable as written", false, "On", nullptr, ShowKind::automatic},
        {"a kind named", false, "sixels", nullptr, ShowKind::sixels},
        {"the file's kind", false, nullptr, "show = kitty\n", ShowKind::kitty},
        {"the option over a no", true, "no", "show = off\n", ShowKind::automatic},
        {"an empty variable is unset", false, "", "show = symbols\n", ShowKind::symbols},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Home home(c.conf);
        std::vector<std::string> args{"name.fil"};
        if (c.option) args.push_back("--show");
        SettingsEnvironment environment;
        environment.show = c.variable;
        environment.xdg_config_home = home.xdg.c_str();
        environment.xdg_data_dirs = home.dir.path.c_str();
        EXPECT_EQ(resolve_settings(parse_options(args).settings, environment).show, c.show);
    }
}

TEST(QlprintSettings, OptionsThenEnvironmentThenConfigurationFile) {
    const char* conf = "# mine\nstock = 5163\nstart = 3\noffset = 1m -2m\n";
    // Each row adds a stronger source over the same file. Offsets are resolved one axis at a time:
    // "+yo 1p" over "5p 6p" keeps x at 5 and makes y 1. A sign and a unit both count, so "-.1i" is
    // -0.1 * 72 = -7.2 points. In the last row the start 30 is measured against 5160, the stock in
    // force, and not against the 5163 that the file names.
    const struct {
        Case c;
        const char* stock;
        int start;
        double x, y;
    } cases[] = {
        {{"nothing given", {}, nullptr, nullptr, nullptr, nullptr}, "roll-4x1", 1, 0, 0},
        {{"the file alone", {}, nullptr, nullptr, nullptr, conf}, "5163", 3, 1 * mm, -2 * mm},
        {{"environment over file", {}, "L7160", "21", "0 +3p", conf}, "L7160", 21, 0, 3},
        {{"an empty variable is unset", {}, "", "", "", conf}, "5163", 3, 1 * mm, -2 * mm},
        {{"options over both",
          {"+st", "5160", "+sl", "14", "+xo", "2m", "+yo", "-.1i"},
          "L7160",
          "2",
          "1 1",
          conf},
         "5160",
         14,
         2 * mm,
         -7.2},
        {{"one offset option, the other from below",
          {"+yo", "1p"},
          nullptr,
          nullptr,
          "5p 6p",
          conf},
         "5163",
         3,
         5,
         1},
        {{"a start from below checked against the stock above",
          {"+st", "5160"},
          nullptr,
          "30",
          nullptr,
          conf},
         "5160",
         30,
         1 * mm,
         -2 * mm},
    };
    for (const auto& expected : cases) {
        const Home home(expected.c.conf);
        const Settings settings = settings_of(expected.c, home);
        EXPECT_EQ(settings.stock.name, expected.stock) << expected.c.what;
        EXPECT_EQ(settings.start, expected.start) << expected.c.what;
        // Compared with a tolerance, because lengths in millimetres are converted to points in
        // floating point.
        EXPECT_NEAR(settings.x_offset, expected.x, 1e-9) << expected.c.what;
        EXPECT_NEAR(settings.y_offset, expected.y, 1e-9) << expected.c.what;
    }
}

TEST(QlprintSettings, AUsersOwnStockFromTheFile) {
    // The stock is chosen on the first line and defined only below it, so the name has to be
    // looked up after the sections are read. The sheet is 8.5 inches wide, or 612 points. Across,
    // .15625 + 4.1875 + 4 = 8.34375 inches fit on it. Down, .5 + 2 * 3.3333 + 3.3333 = 10.4999
    // inches fit on 11.
    const Home home("stock = mine\n"
                    "[stock mine]\n"
                    "page = letter\n"
                    "label = 4i 3.3333i\n"
                    "grid = 2 3\n"
                    "corner = .15625i .5i\n"
                    "pitch = 4.1875i 3.3333i\n"
                    "radius = 0\n");
    const Settings settings = settings_of({"", {}, nullptr, nullptr, nullptr, nullptr}, home);
    EXPECT_EQ(settings.stock.name, "mine");
    EXPECT_EQ(labels_per_sheet(settings.stock), 6);
    EXPECT_DOUBLE_EQ(settings.stock.page_width, 612);
    EXPECT_EQ(stock_problem(settings.stock), "");
    EXPECT_NE(stock_list(settings.own_stock, {}, {}, {}).find("\n-  "), std::string::npos);
    EXPECT_NE(stock_list(settings.own_stock, {}, {}, {"mine"}).find(" mine "), std::string::npos);
}

// Each bad setting: the message names its source (and line) and its value.
TEST(QlprintSettings, ABadSettingNamesItsSourceAndValue) {
    const std::string stock_head = "[stock s]\npage = letter\nlabel = 1i 1i\ngrid = 2 2\n";
    const std::string whole = stock_head + "corner = 0 0\npitch = 1i 1i\nradius = 0\n";
    const std::string off_page = whole + "[stock t]\npage = 1i 1i\nlabel = 1i 1i\ngrid = 2 1\n" +
                                 "corner = 0 0\npitch = 1i 1i\nradius = 0\n";
    const struct {
        Case c;
        std::string message; // where the config file's path is CONF
    } cases[] = {
        {{"unknown stock option", {"+st", "5162"}, nullptr, nullptr, nullptr, nullptr},
         "+st: \"5162\" is not a stock; the nearest: \"5160\", \"5161\", \"5163\" "
         "(qlprint --list-stock lists them)"},
        {{"unknown stock variable", {}, "avery", nullptr, nullptr, nullptr},
         "QLPRINT_STOCK: \"avery\" is not a stock (qlprint --list-stock lists them)"},
        {{"unknown stock in the file", {}, nullptr, nullptr, nullptr, "\n\nstock = x\n"},
         "CONF:3: \"x\" is not a stock (qlprint --list-stock lists them)"},
        {{"start 0", {"+sl", "0"}, nullptr, nullptr, nullptr, nullptr},
         "+sl: \"0\" is not a label of the page (1 to 1 on roll-4x1)"},
        // A die-cut roll has one label a page, not a sheet.
        {{"start beyond a roll's label",
          {"+st", "Dymo 30252", "+sl", "2"},
          nullptr,
          nullptr,
          nullptr,
          nullptr},
         "+sl: \"2\" is not a label of the page (1 to 1 on Dymo 30252)"},
        {{"start beyond the sheet",
          {"+st", "5160", "+sl", "31"},
          nullptr,
          nullptr,
          nullptr,
          nullptr},
         "+sl: \"31\" is not a label of the sheet (1 to 30 on 5160)"},
        {{"start beyond a stock of its own source", {}, "5160", "31", nullptr, nullptr},
         "QLPRINT_START: \"31\" is not a label of the sheet (1 to 30 on 5160)"},
        {{"a weaker start that is no number", {"+st", "5160"}, nullptr, "x", nullptr, nullptr},
         "QLPRINT_START: \"x\" is not a label of the sheet (1 to 30 on 5160)"},
        {{"start not a number", {"+st", "5160", "+sl", "1x"}, nullptr, nullptr, nullptr, nullptr},
         "+sl: \"1x\" is not a label of the sheet (1 to 30 on 5160)"},
        {{"start far too large",
          {"+st", "5160", "+sl", "99999999999"},
          nullptr,
          nullptr,
          nullptr,
          nullptr},
         "+sl: \"99999999999\" is not a label of the sheet (1 to 30 on 5160)"},
        {{"malformed offset option", {"+xo", "2mm"}, nullptr, nullptr, nullptr, nullptr},
         "+xo: \"2mm\" is not an offset (a length with an optional sign)"},
        {{"offset variable of one length", {}, nullptr, nullptr, "2m", nullptr},
         "QLPRINT_OFFSET: \"2m\" is not two lengths \"X Y\" (a number, then i, c, m or p)"},
        {{"offset variable of three", {}, nullptr, nullptr, "1 2 3", nullptr},
         "QLPRINT_OFFSET: \"1 2 3\" is not two lengths \"X Y\" (a number, then i, c, m or p)"},
        {{"offset in the file", {}, nullptr, nullptr, nullptr, "offset = 1m --2m\n"},
         "CONF:1: \"1m --2m\" is not two lengths \"X Y\" (a number, then i, c, m or p)"},
        {{"a line without =", {}, nullptr, nullptr, nullptr, "stock 5160\n"},
         "CONF:1: \"stock 5160\" is not \"key = value\""},
        {{"an unknown key", {}, nullptr, nullptr, nullptr, "# c\nstok = 5160\n"},
         "CONF:2: \"stok\" is not a setting (stock, start, offset, preview, valign, "
         "home-country, min-size, language, show, or a [stock NAME] or [format COUNTRY] section)"},
        {{"show that is no yes or no", {}, nullptr, nullptr, nullptr, "show = maybe\n"},
         "CONF:1: \"maybe\" is not yes, no, sixels, kitty or symbols"},
        {{"a floor that is no size", {}, nullptr, nullptr, nullptr, "min-size = 6pt\n"},
         "CONF:1: \"6pt\" is not a font size in points (1 to 100)"},
        {{"a broken section", {}, nullptr, nullptr, nullptr, "[stock]\n"},
         "CONF:1: \"[stock]\" is not a section \"[stock NAME]\" or \"[format COUNTRY]\""},
        {{"a catalogue name again", {}, nullptr, nullptr, nullptr, "[stock 5160]\n"},
         "CONF:1: stock \"5160\" is already defined"},
        {{"a stock missing a field", {}, nullptr, nullptr, nullptr, stock_head.c_str()},
         "CONF:1: stock \"s\" needs page, label, grid, corner, pitch and radius"},
        {{"a stock off its page", {}, nullptr, nullptr, nullptr, off_page.c_str()},
         "CONF:8: stock \"t\": the labels do not fit on the page"},
        {{"a stock's bad value", {}, nullptr, nullptr, nullptr, "[stock s]\ngrid = 2\n"},
         "CONF:2: \"2\" is not \"COLUMNS ROWS\""},
        {{"a line's bytes shown escaped",
          {},
          nullptr,
          nullptr,
          nullptr,
          "sto\x1b[2Jck\t5160\xff\n"},
         "CONF:1: \"sto\\x1b[2Jck\\t5160\\xff\" is not \"key = value\""},
        {{"a preview that is no PNG", {"+pv", "look.jpg"}, nullptr, nullptr, nullptr, nullptr},
         "+pv: \"look.jpg\" is not a PNG file's name (FILE.png)"},
        {{"a preview named .png alone", {}, nullptr, nullptr, nullptr, "preview = dir/.png\n"},
         "CONF:1: \"dir/.png\" is not a PNG file's name (FILE.png)"},
        {{"a stock's unknown key", {}, nullptr, nullptr, nullptr, "[stock s]\ncolour = red\n"},
         "CONF:2: \"colour\" is not a stock's key (page, label, grid, corner, pitch, radius)"},
        {{"a bad file even when options decide",
          {"+st", "5160"},
          nullptr,
          nullptr,
          nullptr,
          "stock = 5160\nnonsense\n"},
         "CONF:2: \"nonsense\" is not \"key = value\""},
    };
    for (const auto& c : cases) {
        const Home home(c.c.conf);
        std::string message = c.message;
        if (message.rfind("CONF", 0) == 0) message.replace(0, 4, home.conf());
        EXPECT_EQ(failure_of(c.c, home), message) << c.c.what;
    }
}

// A file that is there but cannot be one fails; one not there is none.
TEST(QlprintSettings, AConfigurationThatIsNoFile) {
    const Home home(nullptr);
    // A directory in the file's place is something that exists but cannot be read as a file, which
    // has to be told apart from a file that is missing.
    mkdir(home.conf().c_str(), 0755);
    EXPECT_EQ(failure_of({"", {}, nullptr, nullptr, nullptr, nullptr}, home),
              home.conf() + ": not a configuration file (a regular file up to 1 MB)");
    SettingsEnvironment nowhere;
    nowhere.xdg_config_home = "/nonexistent/dir";
    // With no file and nothing else given, the built-in stock is used and nothing is thrown.
    EXPECT_EQ(resolve_settings({}, nowhere).stock.name, "roll-4x1");
}

TEST(QlprintSettings, TheFileIsFoundUnderXdgElseHome) {
    SettingsEnvironment environment;
    // The variable is first left unset, then set empty, absolute and relative; only the absolute
    // path takes the place of HOME.
    environment.home = "/h";
    EXPECT_EQ(config_path(environment), "/h/.config/qlprint/qlprint.conf");
    environment.xdg_config_home = "";
    EXPECT_EQ(config_path(environment), "/h/.config/qlprint/qlprint.conf");
    // The variable names the configuration directory itself, so no ".config" is put between it and
    // the program's directory.
    environment.xdg_config_home = "/x";
    EXPECT_EQ(config_path(environment), "/x/qlprint/qlprint.conf");
    // A relative one is ignored, as the XDG rules say.
    environment.xdg_config_home = "x";
    EXPECT_EQ(config_path(environment), "/h/.config/qlprint/qlprint.conf");
    // With neither variable there is no path at all, rather than one that starts at the root.
    EXPECT_EQ(config_path({}), "");
}

// The real program: the file under HOME when XDG_CONFIG_HOME is unset; a
// bad setting is one line on stderr, status 2 and no PDF.
TEST(QlprintSettings, ABadSettingStopsTheProgramBeforeAnything) {
    ScratchDir dir;
    // A good job file, so that a failure can come only from the settings.
    write_file(dir.file("name.fil"), label_job({{"A", "B", "C"}}));
    mkdir(dir.file(".config").c_str(), 0755);
    mkdir(dir.file(".config/qlprint").c_str(), 0755);
    write_file(dir.file(".config/qlprint/qlprint.conf"), "start = 40\nstock = 5160\n");
    // The empty value unsets XDG_CONFIG_HOME, which the helper would otherwise point at the same
    // .config directory, so the file can be found only through HOME.
    const RunResult run = run_qlprint_binary({"name.fil"}, dir.path, "", {{"XDG_CONFIG_HOME", ""}});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "qlprint: " + dir.path +
                           "/.config/qlprint/qlprint.conf:1: \"40\" is not a label of the sheet "
                           "(1 to 30 on 5160)\n");
    EXPECT_FALSE(file_exists(dir.file("labels.pdf")));

    // The bad start is still in the file, but "+sl 30" overrides it and would fit 5160. The
    // unknown stock of the environment is therefore the one fault left to report.
    const RunResult env = run_qlprint_binary({"name.fil", "+sl", "30"}, dir.path, "",
                                             {{"XDG_CONFIG_HOME", ""}, {"QLPRINT_STOCK", "x"}});
    EXPECT_EQ(env.status, 2);
    EXPECT_EQ(env.err,
              "qlprint: QLPRINT_STOCK: \"x\" is not a stock (qlprint --list-stock lists them)\n");
    EXPECT_FALSE(file_exists(dir.file("labels.pdf")));
}

// A start or offset from a weaker source that does not fit the stock a
// stronger one chose is dropped with a note and the job printed; the same
// from the stock's own source, or the command line, fails.
TEST(QlprintSettings, AWeakerSettingThatDoesNotFitIsDropped) {
    // What decides is whether the setting comes from a weaker source than the stock. The same
    // "offset = 0 1i" is dropped when the environment chose 5160, and stops the job when the file
    // chose it. Start 30 puts the single label in the bottom row, which has half an inch below it,
    // so moving it down 1 inch leaves it 0.50 inch off the sheet.
    const struct {
        const char* what;
        std::vector<std::string> options;
        EnvVars env;
        const char* conf;
        int status;
        // All of stderr, so a row also fails on a note too many.
        std::string err; // CONF for the file's path
    } cases[] = {
        {"a start of the file on the roll of the command line",
         {"+st", "roll-4x1"},
         {},
         "start = 14\n",
         0,
         "qlprint: CONF:1: the start \"14\" is dropped: it is not a label of roll-4x1 from +st "
         "(1 to 1 on roll-4x1)\n"},
        {"a start of the environment on a stock of the command line",
         {"+st", "5161"},
         {{"QLPRINT_START", "25"}},
         "stock = 5160\n",
         0,
         "qlprint: QLPRINT_START: the start \"25\" is dropped: it is not a label of 5161 from "
         "+st (1 to 20 on 5161)\n"},
        {"an offset of the file off a stock of the environment",
         {},
         {{"QLPRINT_STOCK", "5160"}},
         "offset = 0 1i\nstart = 30\n",
         0,
         "qlprint: CONF:1: the offset \"1i\" (down) is dropped: label 1 (cell 30 of 5160) would be "
         "0.50 in off the sheet at the bottom\n"},
        {"a start of the file beyond its own stock",
         {},
         {},
         "stock = 5160\nstart = 31\n",
         2,
         "qlprint: CONF:2: \"31\" is not a label of the sheet (1 to 30 on 5160)\n"},
        {"an offset of the file off its own stock",
         {},
         {},
         "stock = 5160\noffset = 0 1i\nstart = 30\n",
         2,
         "qlprint: label 1 (cell 30 of 5160) would be 0.50 in off the sheet at the bottom: CONF:2 "
         "\"1i\" moves it 1.00 in down; nothing printed\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        mkdir(dir.file(".config").c_str(), 0755);
        mkdir(dir.file(".config/qlprint").c_str(), 0755);
        const std::string conf = dir.file(".config/qlprint/qlprint.conf");
        write_file(conf, c.conf);
        // One label, so the start alone decides which cell it takes.
        write_file(dir.file("name.fil"), label_job({{"Ann", "Street", "Town"}}));
        std::vector<std::string> args{"name.fil"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        // No variable is needed for the file to be found: the helper points XDG_CONFIG_HOME at the
        // .config directory made above.
        const RunResult run = run_qlprint_binary(args, dir.path, "", c.env);
        std::string err = c.err;
        // The marker can stand in the middle of a line here, after the program's name or after the
        // label's description, so it is searched for. A row that names only a variable has none
        // and stays as it is.
        if (const std::size_t at = err.find("CONF"); at != std::string::npos)
            err.replace(at, 4, conf);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, err);
        // A PDF is there exactly when the run succeeded: a dropped setting still prints, and a
        // failing one leaves no output behind.
        EXPECT_EQ(file_exists(dir.file("labels.pdf")), c.status == 0);
        if (c.status == 0) {
            // The dropped start must not leave its mark on the count: one label gives one page.
            EXPECT_EQ(pdf_page_lines(dir.file("labels.pdf")).size(), 1u);
        }
    }
}

// A QLPRINT_WAIT that is none of its words is said, and the labels printed.
TEST(QlprintSettings, AnUnknownWaitValueIsNoted) {
    ScratchDir dir;
    write_file(dir.file("name.fil"), label_job({{"Ann"}}));
    // The words are compared with their case, so "Never" is not "never". An unknown word is no
    // reason to lose the job: it falls back to messages and the status stays 0.
    const RunResult run =
        run_qlprint_binary({"name.fil"}, dir.path, "", {{"QLPRINT_WAIT", "Never"}});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "qlprint: QLPRINT_WAIT: \"Never\" is not messages, errors or never; "
                       "waiting as for messages\n");
    EXPECT_EQ(pdf_info(dir.file("labels.pdf")).pages, 1);
    // The same run with the word in lower case writes nothing on stderr, which shows that the note
    // came from the value alone.
    EXPECT_EQ(run_qlprint_binary({"name.fil"}, dir.path, "", {{"QLPRINT_WAIT", "never"}}).err, "");
}

} // namespace

namespace {

// The merge settings, each strongest source first: --home-country and
// --min-size, then QLPRINT_HOME_COUNTRY and QLPRINT_MIN_SIZE, then the file.
TEST(QlprintSettings, MergeSettingsTakeTheStrongestSource) {
    const Home home("home-country = Norway\nmin-size = 7.5\n");
    SettingsEnvironment environment;
    environment.xdg_config_home = home.xdg.c_str();
    Settings settings = resolve_settings({}, environment);
    EXPECT_EQ(settings.home_country, "NO");
    EXPECT_EQ(settings.min_size, 7.5);
    environment.home_country = "Sverige";
    environment.min_size = "5";
    settings = resolve_settings({}, environment);
    EXPECT_EQ(settings.home_country, "SE");
    EXPECT_EQ(settings.min_size, 5);
    const Options options =
        parse_options({"--merge", "a.csv", "--home-country", "dnk", "--min-size", "4"});
    settings = resolve_settings(options.settings, environment);
    EXPECT_EQ(settings.home_country, "DK");
    EXPECT_EQ(settings.min_size, 4);
    EXPECT_EQ(resolve_settings({}, SettingsEnvironment{}).min_size, 6);
}

// With none given, the home country is the locale's territory; "none" is
// none, and a name no table knows is an error.
TEST(QlprintSettings, TheHomeCountryByDefaultAndByName) {
    SettingsEnvironment environment;
    EXPECT_EQ(resolve_settings({}, environment).home_country, "");
    environment.locale.lang = "de_DE.UTF-8";
    EXPECT_EQ(resolve_settings({}, environment).home_country, "DE");
    environment.locale.lc_address = "en_GB.UTF-8";
    EXPECT_EQ(resolve_settings({}, environment).home_country, "GB");
    environment.locale.lc_all = "C.UTF-8";
    EXPECT_EQ(resolve_settings({}, environment).home_country, "");
    environment.locale = {nullptr, nullptr, nullptr, "fr_FR.UTF-8", nullptr};
    environment.home_country = "None";
    EXPECT_EQ(resolve_settings({}, environment).home_country, "");
    // A name in the user's language, or one people write.
    environment.home_country = "Allemagne";
    EXPECT_EQ(resolve_settings({}, environment).home_country, "DE");
    environment.home_country = "U.S.A.";
    EXPECT_EQ(resolve_settings({}, environment).home_country, "US");
    environment.home_country = "Atlantis";
    try {
        resolve_settings({}, environment);
        ADD_FAILURE() << "an unknown country was taken";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.message.find("QLPRINT_HOME_COUNTRY: \"Atlantis\" is not a country known"),
                  0u)
            << failure.message;
    }
}

// A user's own patterns: the file's sections, then --address-format over
// them; a bad code or pattern fails, naming where it was given.
TEST(QlprintSettings, AddressFormatsOfTheUser) {
    const Home home("[format de]\npattern = %O%n%N%n%A%n%Z %C\nupper = CZ\n"
                    "[format FR]\npattern = %N%n%O%n%A%n%Z %C\n");
    SettingsEnvironment environment;
    environment.xdg_config_home = home.xdg.c_str();
    const Options options =
        parse_options({"--merge", "a.csv", "--address-format", "FR=%N%n%O%n%A%n%C %Z"});
    const Settings settings = resolve_settings(options.settings, environment);
    ASSERT_EQ(settings.address_formats.size(), 2u);
    EXPECT_EQ(settings.address_formats[0].code, "DE");
    EXPECT_EQ(settings.address_formats[0].pattern, "%O%n%N%n%A%n%Z %C");
    EXPECT_EQ(settings.address_formats[0].upper, "CZ");
    EXPECT_EQ(settings.address_formats[1].pattern, "%N%n%O%n%A%n%C %Z");
    EXPECT_EQ(settings.address_formats[1].upper, built_in_format("FR")->upper);

    const struct {
        std::vector<std::string> args;
        const char* config;
        const char* message;
    } bad[] = {
        {{"--address-format", "%N%n%O%n%A%n%C"},
         "",
         "--address-format: \"%N%n%O%n%A%n%C\" is not COUNTRY=PATTERN"},
        {{"--address-format", "XQ=%N%n%O%n%A%n%C"},
         "",
         "--address-format: \"XQ\" is not a country's code"},
        {{"--address-format", "DE=%N%n%A%n%C"},
         "",
         "--address-format: the pattern \"%N%n%A%n%C\" has no \"%O\""},
        {{}, "[format DE]\nupper = C\n", "qlprint.conf:1: format \"DE\" has no pattern"},
        {{},
         "[format DE]\npattern = %N%n%O%n%A%n%C\nupper = CQ\n",
         "qlprint.conf:1: upper \"CQ\" names a part"},
        {{}, "[format DE]\nlines = 3\n", "qlprint.conf:2: \"lines\" is not a format's key"},
    };
    for (const auto& c : bad) {
        const Home other(c.config);
        SettingsEnvironment env;
        env.xdg_config_home = other.xdg.c_str();
        try {
            std::vector<std::string> args{"--merge", "a.csv"};
            args.insert(args.end(), c.args.begin(), c.args.end());
            resolve_settings(parse_options(args).settings, env);
            ADD_FAILURE() << c.message;
        } catch (const Failure& failure) {
            EXPECT_NE(failure.message.find(c.message), std::string::npos) << failure.message;
        }
    }
}

} // namespace
