// Writes a synthetic journal of about the given size, the same for the same seed:
// records with a coloured heading, marked-up text with "@" and "#" markers, "<P>" and CR LF,
// and a share of other colours, lower-case tags and stray tags that the conversion leaves.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

int main(int argc, char* argv[]) {
  if (argc < 3) {
    std::cerr << "usage: make_journal OUTPUT SIZE[K|M] [SEED]  (SIZE in MiB, or KiB with K)\n";
    return 2;
  }
  char* unit = nullptr;
  const std::size_t amount = std::strtoull(argv[2], &unit, 10);
  const std::size_t target = amount << (*unit == 'K' || *unit == 'k' ? 10 : 20);
  std::mt19937_64 random(argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 20261218);
  const auto pick = [&](const std::vector<std::string>& words) {
    return words[random() % words.size()];
  };
  const auto chance = [&](int percent) { return static_cast<int>(random() % 100) < percent; };

  const std::vector<std::string> words = {
      "the",   "road",  "to",       "Kelthaven", "was",   "long",  "and",   "we",
      "met",   "a",     "merchant", "at",        "gate",  "who",   "sold",  "us",
      "bread", "rain",  "fell",     "all",       "night", "quest", "sword", "tower",
      "north", "river", "found",    "key",       "under", "old",   "bridge"};
  const std::vector<std::string> names = {"guard",          "Elsbeth", "Captain Roan", "the smith",
                                          "Brother Anselm", "Mira",    "the innkeeper"};
  const std::vector<std::string> colours = {"00007F", "007F00", "9F00FF"};

  std::string journal;
  journal.reserve(target + 4096);
  for (int day = 1; journal.size() < target; ++day) {
    // Every piece is appended on its own: a text joined in front of a string first makes GCC 12
    // warn, wrongly, of overlapping copies (-Wrestrict) at -O3.
    if (chance(10)) {
      journal += R"(<FONT COLOR=")";
      journal += pick(colours);
      journal += R"(">)";
    } else {
      journal += R"(<FONT COLOR="9F0000">)";
    }
    journal += "Day ";
    journal += std::to_string(day);
    journal += "</FONT><BR>\r\n";
    const int sentences = 1 + static_cast<int>(random() % 4);
    for (int s = 0; s < sentences; ++s) {
      const int length = 4 + static_cast<int>(random() % 12);
      for (int w = 0; w < length; ++w) {
        if (w > 0) journal += ' ';
        if (chance(8)) {
          journal += '@';
          journal += pick(names);
          journal += '#';
        } else {
          journal += pick(words);
        }
      }
      journal += chance(5) ? "<br>" : (chance(3) ? "</FONT>" : "");
      journal += ".\r\n";
    }
    journal += chance(5) ? "<p>\r\n" : "<P>\r\n";
  }

  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(journal.data(), static_cast<std::streamsize>(journal.size()));
  out.close();
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
