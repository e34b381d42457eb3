#include "qlprint/print/ppd_media.h"

#include <cctype>
#include <cstring>

#include "qlprint/text.h"

// The driver's own names and words are in its PPD, read with the PPD
// calls that CUPS marks as old but still serves.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/ppd.h>

namespace {

// A name that is a width alone, as the QL's continuous rolls are named.
bool width_alone(const std::string& name) {
    std::size_t digits = 0;
    while (digits < name.size() &&
           (std::isdigit(static_cast<unsigned char>(name[digits])) || name[digits] == '.'))
        ++digits;
    return digits > 0 && name.compare(digits, std::string::npos, "mm") == 0;
}

} // namespace

bool is_continuous_media(const std::string& name, const std::string& text) {
    if (name.rfind("roll_", 0) == 0 || width_alone(name)) return true;
    const std::string words = folded(text);
    for (const char* word : {"continuous", "banner", "tape", "tube"})
        if (words.find(word) != std::string::npos) return true;
    return false;
}

bool read_ppd_media(const std::string& path, Queue& queue, int num_options,
                    cups_option_t* options) {
    ppd_file_t* ppd = ppdOpenFile(path.c_str());
    if (!ppd) return false;
    const std::string made = ppd->pcfilename ? ppd->pcfilename : "";
    if (made == "ippeve.ppd" || made == "drvless.ppd") {
        ppdClose(ppd);
        return false;
    }
    ppdMarkDefaults(ppd);
    // The user's options name the size loaded by the PPD's name or by the
    // server's media name; CUPS maps both onto PageSize.
    if (num_options > 0) cupsMarkOptions(ppd, num_options, options);
    queue.media.clear();
    queue.default_media.clear();
    if (ppd->variable_sizes) {
        queue.custom_min_width = ppd->custom_min[0];
        queue.custom_min_length = ppd->custom_min[1];
        queue.custom_max_width = ppd->custom_max[0];
        queue.custom_max_length = ppd->custom_max[1];
    }
    ppd_option_t* option = ppdFindOption(ppd, "PageSize");
    const ppd_choice_t* marked = ppdFindMarkedChoice(ppd, "PageSize");
    for (int i = 0; i < ppd->num_sizes; ++i) {
        const ppd_size_t& size = ppd->sizes[i];
        if (std::strcmp(size.name, "Custom") == 0) continue;
        QueueMedia media;
        media.name = size.name;
        if (option)
            if (const ppd_choice_t* choice = ppdFindChoice(option, size.name))
                media.text = choice->text;
        media.width = size.width;
        media.length = size.length;
        // The imageable area's corners, as margins at each edge.
        media.left = size.left;
        media.bottom = size.bottom;
        media.right = size.width - size.right;
        media.top = size.length - size.top;
        media.continuous = is_continuous_media(media.name, media.text);
        if (marked && media.name == marked->choice) queue.default_media = media.name;
        queue.media.push_back(media);
    }
    ppdClose(ppd);
    return true;
}

#pragma GCC diagnostic pop
