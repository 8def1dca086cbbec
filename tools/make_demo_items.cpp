// Writes examples/game/Items.csv: an item table of our own in the game's format, so the demo
// shows the items panel working without the game installed; its records also cover the item
// ids the demo saves keep in storage (320 + record index, up to 430). The output depends only
// on this file, so running it again gives the same bytes.
//
//   make_demo_items [output folder]   (default: the source tree's examples/game)
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace {

struct Family {
    const char* kind;                // what the second column says
    std::vector<const char*> names;  // one record each
};

// Only "restores", "permanent" and "Token" make an item that can be added to storage; the
// weapons and armour are there as the game's own table has them, and are passed over.
const std::vector<Family> families = {
    {"restores {} HP",
     {"Sip of Dew", "Minor Tonic", "Healing Draught", "Greater Draught", "Vial of Dawn",
      "Amber Salve", "Mender's Kit", "Sunroot Broth"}},
    {"restores the use of a skill", {"Focus Incense", "Clear Mind Tea", "Scholar's Ink"}},
    {"permanent +{} {}",
     {"Seed of Might", "Seed of Wit", "Seed of Guard", "Seed of Will", "Seed of Skill",
      "Seed of Lore", "Seed of Haste", "Seed of Luck", "Heartwood Fruit", "Star Pearl",
      "Moon Pearl", "Sun Pearl"}},
    {"a blade, {} might",
     {"Iron Sword", "Steel Sword", "Silver Sword", "Bright Sabre", "Ember Blade", "Frost Edge",
      "Wind Cutter", "Stone Cleaver"}},
    {"a spear, {} might",
     {"Iron Lance", "Steel Lance", "Silver Lance", "Pike of Dawn", "Harpoon", "Warden's Glaive"}},
    {"a bow, {} might", {"Short Bow", "Long Bow", "Silver Bow", "Gale Bow", "Hunter's Bow"}},
    {"a tome, {} might",
     {"Spark Tome", "Flame Tome", "Frost Tome", "Light Tome", "Shade Tome", "Storm Tome"}},
    {"armour, {} guard",
     {"Leather Coat", "Chain Shirt", "Plate Mail", "Warden's Plate", "Silk Robe", "Sage's Robe"}},
};

const char* const stats[] = {"STR", "MAG", "DEF", "FOR", "DEX", "MAS", "SPD", "LCK", "HP"};
const char* const classes[] = {"Knight", "Ranger",  "Warden",   "Mystic", "Duelist",
                               "Cleric", "Templar", "Marauder", "Sage",   "Reaver"};

// A field in quotes when it holds a comma or a quote, quotes doubled.
std::string field(const std::string& text) {
    if (text.find_first_of(",\"") == std::string::npos) return text;
    std::string quoted = "\"";
    for (const char c : text) {
        quoted += c;
        if (c == '"') quoted += '"';
    }
    return quoted + "\"";
}

// The second column: the family's kind with each "{}" filled in turn from `fills`.
std::string description(std::string kind, const std::vector<std::string>& fills) {
    std::size_t next = 0;
    for (std::size_t at = kind.find("{}"); at != std::string::npos; at = kind.find("{}")) {
        kind.replace(at, 2, fills[next++ % fills.size()]);
    }
    return kind;
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path folder =
        argc > 1 ? std::filesystem::path(argv[1])
                 : std::filesystem::path(QUILLMERE_SOURCE_DIR) / "examples" / "game";
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);

    std::string csv = "Name,Description,Price\n";
    int record = 0;
    const auto add = [&](const std::string& name, const std::string& what) {
        ++record;
        csv +=
            field(name) + "," + field(what) + "," + std::to_string(50 + 25 * (record % 37)) + "\n";
    };
    for (const Family& family : families) {
        const bool gear = std::string(family.kind).find("might") != std::string::npos ||
                          std::string(family.kind).find("guard") != std::string::npos;
        // Gear comes in three grades, like the game's own.
        for (int grade = 0; grade < (gear ? 3 : 1); ++grade) {
            for (std::size_t n = 0; n < family.names.size(); ++n) {
                const std::string name =
                    grade == 0 ? family.names[n]
                               : std::string(family.names[n]) + " +" + std::to_string(grade);
                const bool booster = std::string(family.kind).starts_with("permanent");
                const int amount = gear      ? 5 * (static_cast<int>(n % 4) + 1 + grade)
                                   : booster ? 1
                                             : 10 * static_cast<int>(n % 5 + 1);
                add(name, description(family.kind, {std::to_string(amount), stats[n % 9]}));
            }
        }
    }
    // Tokens name the class they give.
    for (std::size_t n = 0; n < std::size(classes); ++n) {
        add(std::string(classes[n]) + " Token", std::string("Token: makes a unit a ") + classes[n]);
    }
    add("Empty", "restores nothing");  // the game's placeholder, never offered

    std::ofstream out(folder / "Items.csv", std::ios::binary);
    out << csv;
    out.close();
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", (folder / "Items.csv").string().c_str());
        return 1;
    }
    return 0;
}
