/*
 * Builds a random, jokey line about an invented game or graphics feature from fixed word lists and
 * leaves it in one static buffer. Each build empties the buffer, draws which of two sentence forms
 * to use, then appends connecting text and randomly chosen phrases in reading order. Every random
 * choice goes through one inclusive-range helper. The word lists are compile-time constants
 * reached through small tables of pointer and count, which the two list accessors also hand out.
 */
#include "engine/state/qzTagline.h"

#include <cstdio>
#include <cstring>

#include "engine/core/qzRandom.h"

namespace {

// Ends in a newline, so a pitch is two lines of text and a feature line is one; whatever shows the
// buffer has to cope with both. The 38 characters here, the 11 of " where you ", two spaces and
// the "!" make 52 fixed characters, which leaves 459 of the 511 usable ones for the four phrases.
constexpr const char* kPitchStart = "Our current super top secret project:\n";
constexpr const char* kFeatureStart = "Now with ";
// Longer than any line the lists can make.
constexpr size_t kTaglineSize = 512;
// Of RandomIntUpTo (100): below this a pitch line, else a feature line.
constexpr int kPitchBelow = 51;
// The theme number that mixes the parts of all the others.
constexpr int kMixedTheme = kTaglineThemeCount;

// Shared by every build and every reader. It starts zeroed, so TaglineBuffer gives an empty string
// until the first build. Append relies on strlen finding a terminator here, so any other writer
// must leave one. No lock guards it: a build must not overlap a read or another build on a
// different thread.
char g_tagline[kTaglineSize] = {};

// ---- the word lists ----

// clang-format off
constexpr const char* kTheme0Genres[] = {
    "a cosy fantasy adventure", "an open-world fairy tale", "a hand-drawn dungeon crawler",
    "a tactical castle builder",
};

// An entry stands between "where you " and a target, so it is a bare verb that brings its own
// preposition or object: "bake a pie for" reads on to "a shy knight". Keep the comma after each
// entry: without it C++ joins two neighbouring literals into one phrase and still compiles.
constexpr const char* kTheme0Verbs[] = {
    "befriend", "outwit", "tame", "rescue", "bake a pie for", "serenade", "knight", "polish the armour of",
    "duel", "hug", "bargain with", "teach chess to", "chase", "escort", "hide from", "ride", "unmask",
    "sketch", "interview", "enchant", "rename", "groom", "feed", "adopt", "challenge", "juggle with",
    "dance with", "apologise to", "out-sing", "trade hats with", "argue with", "tickle", "wake", "hypnotise",
    "shrink", "knit a scarf for", "paint", "guard", "follow", "impersonate", "recruit", "race", "cheer up",
    "redecorate the lair of", "write poems for", "tutor", "spy on", "comfort", "summon", "banish", "reunite",
    "photograph", "outlast",
};

// Targets bring their own article, since the code adds none and could not choose between "a" and
// "an". They must also make sense after the verbs of other themes, because the mixed theme can
// pair any verb list with any target list.
constexpr const char* kTheme0Targets[] = {
    "a shy knight", "a retired knight", "a nervous witch", "a sleepy wizard", "an enormous fairy",
    "a tiny griffin", "an ancient golem", "a shy wizard", "a cursed wizard", "a shy witch",
    "a retired goblin", "a shy giant", "a cursed unicorn", "a sleepy goblin", "a shy griffin", "a tiny ogre",
    "a nervous unicorn", "a nervous knight", "a tiny goblin", "a polite unicorn", "an enormous giant",
    "a retired griffin", "a tiny fairy", "a nervous fairy", "a glittering golem", "an ancient dragon",
    "a tiny giant", "a shy ogre", "a grumpy dragon", "a glittering wizard", "an enormous dragon",
    "a grumpy knight", "a glittering knight", "a sleepy fairy", "a tiny dragon", "an enormous troll",
    "a cursed knight", "a sleepy troll", "a shy fairy", "a cursed griffin", "an enormous unicorn",
    "a forgetful griffin", "a retired dragon", "a glittering unicorn", "a polite knight",
    "an ancient unicorn", "an enormous griffin", "a nervous golem", "a cursed giant", "a shy goblin",
    "an enormous goblin", "a nervous griffin", "a cursed troll", "a retired unicorn", "a polite troll",
    "a sleepy knight", "a glittering dragon", "a shy troll", "a forgetful wizard", "a nervous wizard",
    "a retired witch", "a nervous ogre", "a grumpy griffin", "a nervous giant", "a forgetful giant",
    "a glittering giant", "a polite giant", "a polite wizard", "an ancient knight", "a retired golem",
    "a sleepy dragon", "a glittering fairy", "a sleepy giant", "a glittering troll", "a forgetful knight",
    "a forgetful ogre",
};

// Closings come right before the "!" that BuildRandomTagline appends, so they have no end
// punctuation. The phrases fall into groups such as "before ..." and "while ...", but the draw is
// even over entries, so a group with more entries shows up more often.
constexpr const char* kTheme0Closings[] = {
    "in a floating tower", "in a frozen labyrinth", "in a floating labyrinth", "in a floating library",
    "in a whispering bakery", "in an upside-down tower", "in an enchanted forest", "in a candlelit tower",
    "in a frozen cave", "in an enchanted market", "in an upside-down castle", "in a floating garden",
    "in a haunted cave", "in an enchanted tower", "in a whispering library", "in a frozen swamp",
    "in a crumbling forest", "in a candlelit market", "in a candlelit library", "in an upside-down library",
    "in an enchanted swamp", "in a whispering castle", "in a crumbling labyrinth", "in a frozen tower",
    "in an upside-down cave", "in a frozen library", "in a candlelit swamp", "in a haunted library",
    "in a floating cave", "in an upside-down tavern", "in an enchanted tavern", "in a haunted bakery",
    "in an enchanted cave", "in a floating tavern", "in a candlelit labyrinth", "in a floating swamp",
    "in a haunted labyrinth", "in a frozen market", "in a candlelit garden", "in a crumbling market",
    "in a haunted market", "in a whispering swamp", "in an upside-down garden", "in a whispering cave",
    "in an enchanted library", "in a haunted tavern", "in a haunted swamp", "in a frozen bakery",
    "in a whispering tavern", "in a frozen tavern", "in an upside-down swamp", "in a whispering forest",
    "in a crumbling tower", "in an upside-down forest", "in a whispering village",
    "in an upside-down village", "in an enchanted bakery", "in an enchanted castle", "in a frozen forest",
    "in a haunted garden", "before sunrise", "before the moon sets", "before the kettle boils",
    "before the bridge collapses", "before the candles burn out", "before the tax collector arrives",
    "before the feast begins", "before the spell wears off", "before the snow melts",
    "before the bells ring twelve", "before the rooster crows", "before the tide turns",
    "before the harvest festival", "before the wedding starts", "before the dragon wakes up",
    "before the potion cools", "before the last train leaves", "before bedtime", "before the map runs out",
    "before anyone notices", "before the bard finishes his song", "before the clock tower falls silent",
    "before the ink dries", "before the pie gets cold", "before the king sneezes", "before the fog lifts",
    "before the stars align", "before the gate closes", "before the ice breaks", "before the library closes",
    "with nothing but a wooden spoon", "with nothing but a rusty key", "with nothing but a borrowed map",
    "with nothing but a loaf of bread", "with nothing but a squeaky lute",
    "with nothing but a bag of marbles", "with nothing but a very long ladder",
    "with nothing but a kind word", "with nothing but a stubborn goat", "with nothing but a broken compass",
    "with nothing but a feather duster", "with nothing but a pocketful of acorns",
    "with nothing but a single candle", "with nothing but a paper crown", "with nothing but an umbrella",
    "with nothing but a jar of honey", "with nothing but a clever riddle", "with nothing but a garden hoe",
    "with nothing but a pair of socks", "with nothing but a teapot", "with nothing but a lucky pebble",
    "with nothing but a wheelbarrow", "with nothing but a handful of buttons",
    "with nothing but a painted shield", "with nothing but a fishing rod", "with nothing but a sleepy cat",
    "with nothing but a whistle", "with nothing but a cookbook", "with nothing but a patched cloak",
    "with nothing but a ball of yarn", "to save the harvest", "to win back the royal spoon",
    "to restore the kingdom's colours", "to lift an ancient curse", "to find the missing cheese",
    "to settle an old feud", "to earn a proper name", "to mend the broken bridge", "to bring back the sun",
    "to open the sealed door", "to fill the empty well", "to return a library book",
    "to win the village fair", "to calm the restless sea", "to wake the sleeping giant",
    "to deliver a secret letter", "to rebuild the old mill", "to count every star",
    "to teach the owls to read", "to keep a promise", "to cure the king's hiccups", "to find a lost sock",
    "to guard the last lantern", "to learn the forbidden waltz", "to prove the prophecy wrong",
    "to recover the golden teapot", "to unite the five valleys", "to rescue the royal goose",
    "to paint the castle blue", "to stop the endless rain", "while riding a giant snail",
    "while wearing enchanted slippers", "while carrying a sleeping baby dragon",
    "while humming the royal anthem", "while balancing a crown on your head", "while being chased by bees",
    "while hiding inside a suit of armour", "while reciting ancient poetry",
    "while looking for your spectacles", "while pretending to be a statue", "while juggling three torches",
    "while arguing with your own shadow", "while walking backwards", "while disguised as a hedge",
    "while holding a very full bucket", "while keeping it a secret", "while learning to whistle",
    "while dressed as a wizard", "while writing in your diary", "while cooking soup",
    "while riding a reluctant pony", "while wearing oven mitts", "while following a talking crow",
    "while stuck in a barrel", "while carrying the whole library", "while singing off key",
};

constexpr const char* kTheme1Genres[] = {
    "a space trading sim", "a zero-gravity puzzle game", "a retro star shooter", "a cosmic colony builder",
};

// Some verbs also stand in other themes, such as "rescue" and "escort". The lists are not merged,
// so such a repeat only makes the verb likelier in a mixed line; a repeat within one list would
// double its share there.
constexpr const char* kTheme1Verbs[] = {
    "negotiate with", "dock beside", "refuel", "repaint", "tow", "salvage", "scan", "escort", "outrun",
    "greet", "terraform", "map", "rescue", "launch", "evacuate", "repair", "inspect", "decode the signals of",
    "orbit", "land on", "charter", "steer", "smuggle snacks to", "race", "name", "catalogue", "shield",
    "overtake", "wave at", "hail", "follow", "collect samples from", "photograph", "trade spices with",
    "play cards with", "host a picnic for", "teach gardening to", "rebuild", "upgrade", "decorate", "board",
    "befriend", "chase", "tune the engines of", "guide", "hitch a ride with", "sing to",
};

// With theme 1 and index 0 drawn for each part, the second line of the pitch is "a space trading
// sim where you negotiate with a glowing space station before the oxygen runs out!". Moving
// entries about changes which phrase a given random number picks, but not the chance of a phrase.
constexpr const char* kTheme1Targets[] = {
    "a glowing space station", "a frozen robot", "a homesick moon", "a talkative comet",
    "an abandoned asteroid", "an ancient space station", "a rusty asteroid", "an abandoned alien botanist",
    "a glowing asteroid", "a talkative alien botanist", "an ancient satellite", "a runaway freighter",
    "a frozen moon", "a homesick robot", "a glowing moon", "a homesick starship", "a lonely starship",
    "a runaway robot", "an ancient cargo drone", "a curious satellite", "an abandoned space station",
    "an abandoned starship", "a glowing satellite", "a runaway asteroid", "a frozen asteroid",
    "a lonely robot", "an ancient starship", "a lonely moon", "a runaway comet", "a rusty starship",
    "a talkative asteroid", "a homesick freighter", "a glowing starship", "a frozen starship",
    "a talkative starship", "an abandoned moon", "a rusty comet", "an ancient asteroid",
    "a runaway alien botanist", "a runaway satellite", "a runaway space station", "a frozen alien botanist",
    "a talkative moon", "a lonely space station", "an abandoned satellite", "a lonely comet",
    "a talkative robot", "a frozen space station", "a talkative space station", "a curious space station",
    "a frozen cargo drone", "a lonely alien botanist", "an abandoned freighter", "a lonely freighter",
    "a homesick space station", "a homesick cargo drone", "a rusty cargo drone",
};

// The lists of a theme need not be equally long, because each part is drawn with its own count.
// These 17 entries give indices 0 to 16, while the 47 verbs of the same theme give 0 to 46.
constexpr const char* kTheme1Closings[] = {
    "before the oxygen runs out", "across three star systems", "in the blink of a pulsar",
    "on a shoestring budget", "using only spare parts", "during a meteor shower", "at the edge of the galaxy",
    "with a broken navigation chip", "while the captain naps", "in complete silence",
    "behind the rings of a gas giant", "without spilling the tea", "before the solar flare hits",
    "inside a nebula", "with a crew of one", "on the far side of the moon", "for the galactic census",
};

// Five entries: a random fraction of 0.5 gives 0.5 * 5 = 2.5, cut to index 2, "a competitive
// baking game". With a sixth entry the same fraction would give index 3, without any other change
// in the code.
constexpr const char* kTheme2Genres[] = {
    "a frantic kitchen sim", "a cosy cooking RPG", "a competitive baking game", "a food truck management game",
    "a rhythm game about soup",
};

// Verbs of two words such as "win over" stand whole before the target. A verb whose second word
// must follow the target cannot be used, as only the closing is placed behind the target.
constexpr const char* kTheme2Verbs[] = {
    "feed", "bake a cake for", "cater for", "season", "impress", "cook breakfast for", "serve dessert to",
    "win over", "surprise", "pack lunches for", "delight", "spoil", "fill up", "cook dinner for", "treat",
    "charm", "reward", "welcome", "calm down", "wake up", "thank",
};

// Theme 2 has 5 * 21 * 31 * 51 = 166,005 combinations, and this list is the 31. One more target
// would add 5 * 21 * 51 = 5,355.
constexpr const char* kTheme2Targets[] = {
    "a crowd of sleepy pirates", "a crowd of hungry pirates", "a crowd of demanding food critics",
    "a crowd of demanding penguins", "a crowd of fussy pirates", "a crowd of picky penguins",
    "a crowd of picky food critics", "a crowd of grateful robots", "a crowd of demanding giants",
    "a crowd of grateful grandparents", "a crowd of picky robots", "a table of fussy giants",
    "a table of fussy grandparents", "a table of fussy penguins", "a table of sleepy astronauts",
    "a table of hungry giants", "a table of sleepy robots", "a table of sleepy grandparents",
    "a table of sleepy giants", "a table of demanding pirates", "a table of grateful giants",
    "a queue of demanding robots", "a queue of hungry grandparents", "a queue of demanding astronauts",
    "a queue of picky grandparents", "a queue of hungry robots", "a queue of fussy astronauts",
    "a queue of grateful astronauts", "a queue of grateful penguins", "a queue of hungry food critics",
    "a queue of sleepy penguins",
};

// A mixed line draws the theme first and the phrase second, so a phrase from a long list is rarer
// there: each of these 51 has a chance of 1/6 * 1/51, or 1 in 306, against 1 in 84 for each of the
// 14 closings of theme 3.
constexpr const char* kTheme2Closings[] = {
    "with only one frying pan", "with only leftover rice", "with only a single egg",
    "with only three carrots", "with only a toaster", "with only a campfire", "with only a microwave",
    "with only stale bread", "with only a handful of herbs", "with only a dented saucepan",
    "before the lunch rush", "before the oven cools down", "before the guests arrive",
    "before the milk goes sour", "before the power cuts out", "before the inspector arrives",
    "before the bread rises", "before closing time", "before the timer rings", "before the soup boils over",
    "in a moving train", "in a tiny caravan", "in a lighthouse kitchen", "in a treehouse", "in a snowstorm",
    "in the middle of a festival", "in a rowing boat", "in under five minutes", "in total darkness",
    "in a hot air balloon", "without burning the toast", "without a recipe", "without any salt",
    "without a spoon", "without tasting anything", "without waking the baby", "without breaking a plate",
    "without running water", "without measuring cups", "without losing your apron",
    "for the village harvest feast", "for a royal picnic", "for a surprise birthday party",
    "for the whole neighbourhood", "for a midnight snack", "for the grand reopening", "for a rainy afternoon",
    "for the school fair", "for a wedding on a cliff", "for the annual pie contest", "for a very long winter",
};

constexpr const char* kTheme3Genres[] = {
    "a seafaring adventure", "a lighthouse keeper sim", "a naval strategy game", "a deep-sea survival game",
    "an island-hopping RPG", "a fishing village story",
};

// No entry ends in a space, not even those that end in a preposition such as "dive with". The
// space before the target is appended separately, and a second one would show.
constexpr const char* kTheme3Verbs[] = {
    "chart", "rescue", "outsail", "befriend", "follow", "ferry", "guide home", "race", "steer clear of",
    "trade shells with", "sketch", "whistle at", "escort", "signal", "rebuild", "salvage", "explore",
    "anchor beside", "count", "greet", "dive with", "feed", "untangle", "tow", "search for", "warn", "visit",
};

constexpr const char* kTheme3Targets[] = {
    "a stubborn shipwreck", "an enormous whale", "a stubborn fishing boat", "a friendly shipwreck",
    "a lost whale", "a sunken whale", "a shimmering ferry", "an enormous shipwreck",
    "a shimmering sea serpent", "a singing ferry", "a sunken shipwreck", "an enormous sea serpent",
    "a grumpy fishing boat", "a singing crab", "an enormous lighthouse", "a friendly walrus",
    "a friendly ferry", "an enormous octopus", "a shimmering lighthouse", "a lost island",
    "a stubborn sea serpent", "a grumpy ferry", "a stubborn crab", "an enormous walrus",
    "a singing lighthouse", "a shimmering island", "a lost ferry", "a stubborn lighthouse",
    "a singing island", "a sunken island", "a sunken ferry", "a shimmering walrus", "a lost crab",
    "a lost sea serpent", "a singing octopus", "a lost octopus", "a stubborn walrus",
    "an enormous fishing boat", "a singing fishing boat", "an enormous island",
};

// The shortest of the closing lists, with 14 entries, so its phrases repeat soonest within their
// own theme. The highest index RandomWord can draw here is 13, "before the harbour lights go out".
constexpr const char* kTheme3Closings[] = {
    "before the tide goes out", "through a thick fog", "in a leaky rowing boat", "under a full moon",
    "during the autumn storms", "with a hand-drawn map", "without getting your feet wet",
    "past the coral maze", "across the frozen bay", "by starlight alone", "while the gulls steal your lunch",
    "around the windy cape", "with a crew of seven cats", "before the harbour lights go out",
};

// Three entries are enough for the code, and one would be too: RandomWord would then call
// RandomIntUpTo(0), which gives 0 without taking a random number. An empty list does not compile,
// as the array's size could not be deduced.
constexpr const char* kTheme4Genres[] = {
    "a detective noir mystery", "a cosy village whodunit", "a point-and-click puzzle mystery",
};

constexpr const char* kTheme4Verbs[] = {
    "question", "shadow", "interrogate", "outsmart", "track down", "photograph", "eavesdrop on", "suspect",
    "alibi-check", "fingerprint", "cross-examine", "trail", "expose", "corner", "clear the name of", "bluff",
    "decode the diary of", "tail", "unmask", "confront", "protect", "trust", "doubt", "accuse",
    "search the attic of", "compare notes with",
};

// These targets use "the" where the other themes use "a" or "an". A mixed line can still take
// them, as in "where you dock beside the sleepy mayor", because the article is inside the phrase.
constexpr const char* kTheme4Targets[] = {
    "the secretive librarian", "the suspicious night watchman", "the forgetful magician",
    "the charming butler", "the forgetful violinist", "the suspicious violinist", "the sleepy violinist",
    "the sleepy gardener", "the sleepy butler", "the forgetful mayor", "the secretive gardener",
    "the charming librarian", "the retired baker", "the retired night watchman", "the sleepy mayor",
    "the nervous gardener", "the suspicious clockmaker", "the charming night watchman",
    "the secretive magician", "the sleepy clockmaker", "the whistling postman", "the suspicious butler",
    "the whistling gardener", "the sleepy baker", "the retired magician", "the nervous librarian",
    "the soaking wet baker", "the nervous magician", "the nervous night watchman", "the nervous butler",
    "the charming baker", "the nervous postman", "the whistling librarian", "the whistling violinist",
    "the soaking wet gardener", "the forgetful clockmaker", "the whistling baker",
    "the soaking wet violinist", "the soaking wet magician", "the charming postman", "the secretive baker",
    "the secretive butler", "the sleepy postman", "the suspicious librarian", "the soaking wet butler",
    "the charming clockmaker", "the retired mayor", "the forgetful gardener", "the secretive violinist",
    "the charming magician", "the soaking wet night watchman", "the sleepy magician", "the charming mayor",
    "the retired violinist", "the secretive postman", "the nervous baker", "the whistling mayor",
    "the forgetful librarian", "the whistling butler", "the forgetful baker", "the soaking wet clockmaker",
    "the charming violinist", "the suspicious gardener", "the retired postman", "the sleepy night watchman",
    "the whistling clockmaker", "the retired butler", "the whistling magician", "the charming gardener",
    "the soaking wet mayor", "the sleepy librarian", "the soaking wet librarian",
    "the forgetful night watchman",
};

constexpr const char* kTheme4Closings[] = {
    "before the last train leaves", "in a snowed-in manor", "during the annual flower show", "by candlelight",
    "with a magnifying glass", "without spilling your tea", "on a rainy Tuesday", "in a locked lighthouse",
    "before dessert is served", "in a museum after hours", "while the orchestra plays", "on a sleeper train",
    "with a very tired dog", "during a power cut", "in a crowded bazaar", "before the ink dries",
    "from behind a newspaper", "at the village fete", "inside a clock tower", "in three questions or fewer",
    "before the rain stops", "with only a pencil stub", "at a masked ball", "in a silent film studio",
    "while the kettle boils", "on the night ferry", "without raising your voice", "in a hall of mirrors",
    "before the candles go out", "in a greenhouse at midnight", "with a borrowed hat",
    "across two time zones", "at the bottom of a well", "during a heatwave", "before anyone leaves the room",
};

constexpr const char* kTheme5Genres[] = {
    "a multiplayer party game", "a sports management sim", "a slice-of-life adventure", "a physics sandbox",
};

// Each entry opens with an adverb, which fits after "where you " because the verb keeps its bare
// form: "where you politely help a tiny umpire". The adverb is not drawn separately, so it turns
// up as often as it has entries.
constexpr const char* kTheme5Verbs[] = {
    "patiently interview", "politely share umbrellas with", "secretly cheer on", "gently tidy up after",
    "heroically outbid", "loudly surprise", "quickly coach", "secretly race against", "carefully coach",
    "heroically referee", "politely interview", "gently help", "politely photograph", "patiently surprise",
    "patiently coach", "heroically impress", "secretly impress", "gently thank",
    "secretly share umbrellas with", "patiently referee", "secretly thank", "politely surprise",
    "politely race against", "loudly photograph", "secretly chase", "politely impress", "heroically coach",
    "gently photograph", "politely help", "politely follow", "gently wave to", "patiently help",
    "heroically follow", "carefully interview", "loudly teach", "patiently race against", "loudly wave to",
    "loudly follow", "heroically chase", "heroically teach", "carefully share umbrellas with", "quickly help",
    "gently impress", "loudly thank", "secretly coach", "carefully outbid", "secretly wave to",
    "politely coach", "heroically thank", "gently follow", "heroically surprise", "gently chase",
    "politely teach", "patiently chase", "loudly cheer on", "carefully help", "quickly chase",
    "quickly photograph", "quickly interview", "quickly teach", "patiently impress", "carefully wave to",
    "loudly referee", "quickly thank", "secretly help", "gently interview", "loudly tidy up after",
    "gently coach", "heroically race against", "patiently tidy up after", "heroically interview",
    "secretly teach", "politely thank", "secretly referee", "quickly follow", "quickly share umbrellas with",
    "heroically photograph", "secretly surprise", "quickly referee", "heroically cheer on", "loudly coach",
    "politely wave to", "gently surprise", "quickly outbid", "loudly race against", "loudly outbid",
    "carefully chase", "quickly surprise", "gently teach", "gently cheer on", "gently share umbrellas with",
    "patiently outbid", "carefully follow", "patiently follow", "patiently wave to", "quickly wave to",
    "carefully photograph", "secretly outbid", "politely referee", "carefully surprise",
    "gently race against", "carefully race against", "loudly help", "loudly impress",
    "carefully tidy up after", "patiently photograph", "quickly impress", "heroically wave to",
    "politely outbid", "heroically help", "heroically share umbrellas with", "loudly chase",
};

constexpr const char* kTheme5Targets[] = {
    "a confused goalkeeper", "a retired umpire", "a retired lifeguard", "an ambitious commentator",
    "a retired commentator", "a brand-new mascot", "a brand-new caretaker", "a very tall grandmother",
    "a tiny umpire", "a stubborn neighbour", "a very tall juggler", "a very tall pigeon",
    "a very tall umpire", "a retired goalkeeper", "a confused referee", "a tiny neighbour",
    "a polite postal worker", "a stubborn tourist", "a retired pigeon", "a left-handed grandmother",
    "a cheerful goalkeeper", "a stubborn commentator", "a very tall caretaker", "a forgetful caretaker",
    "an ambitious umpire", "a tiny caretaker", "a tiny postal worker", "a cheerful neighbour",
    "a forgetful goalkeeper", "an ambitious grandmother", "a forgetful commentator",
    "a left-handed substitute", "an overexcited juggler", "a brand-new neighbour", "a clumsy referee",
    "a very tall mascot", "a clumsy juggler", "a stubborn goalkeeper", "a retired postal worker",
    "a polite pigeon", "a sleepy juggler", "an overexcited mascot", "a retired neighbour",
    "a forgetful umpire", "a sleepy mascot", "a sleepy grandmother", "a clumsy mascot", "a brand-new umpire",
    "a forgetful referee", "a polite substitute", "a brand-new substitute", "a tiny substitute",
    "an overexcited lifeguard", "a brand-new referee", "a forgetful neighbour", "a polite referee",
    "a brand-new pigeon", "a cheerful substitute", "a sleepy umpire", "an overexcited referee",
    "a forgetful postal worker", "a cheerful pigeon", "an overexcited neighbour", "a left-handed mascot",
    "a very tall commentator", "a left-handed pigeon", "a very tall neighbour", "a sleepy pigeon",
    "a clumsy umpire", "a very tall lifeguard", "an overexcited umpire", "an ambitious caretaker",
    "a confused pigeon", "a brand-new grandmother", "an overexcited grandmother", "a tiny mascot",
    "a brand-new postal worker", "a very tall goalkeeper", "a cheerful mascot", "a very tall substitute",
    "a stubborn lifeguard", "a stubborn grandmother", "a left-handed caretaker", "a left-handed neighbour",
    "a cheerful commentator", "an overexcited caretaker", "a cheerful grandmother",
    "a very tall postal worker", "a brand-new commentator", "a polite goalkeeper", "a clumsy lifeguard",
    "a stubborn postal worker", "a clumsy neighbour", "a forgetful pigeon", "a sleepy goalkeeper",
    "a forgetful mascot", "a confused caretaker", "a stubborn caretaker", "a polite juggler",
    "a retired juggler", "a confused juggler", "a left-handed postal worker", "a left-handed umpire",
    "an overexcited pigeon", "a retired referee", "a left-handed juggler", "an overexcited substitute",
    "an ambitious mascot", "a sleepy lifeguard", "a very tall referee", "an ambitious substitute",
    "an ambitious referee", "a retired mascot", "a stubborn mascot", "a forgetful tourist",
    "an overexcited postal worker", "a forgetful lifeguard", "a retired substitute", "a left-handed referee",
    "an overexcited goalkeeper", "a cheerful lifeguard", "a confused lifeguard", "a clumsy substitute",
    "a left-handed tourist", "a stubborn umpire", "a clumsy caretaker", "a polite caretaker",
    "a brand-new lifeguard", "a tiny tourist", "a sleepy neighbour", "a forgetful juggler",
    "an ambitious lifeguard", "a very tall tourist", "a confused umpire", "a confused mascot",
    "a clumsy pigeon", "a cheerful caretaker", "a confused commentator", "an ambitious postal worker",
    "a stubborn substitute", "a polite neighbour", "a stubborn juggler", "a polite grandmother",
    "a left-handed lifeguard", "a left-handed commentator", "an overexcited tourist", "a polite mascot",
    "a confused postal worker", "a retired grandmother", "a clumsy goalkeeper", "a clumsy postal worker",
    "a clumsy commentator", "a retired caretaker", "a brand-new tourist", "a confused neighbour",
    "a confused grandmother", "a tiny grandmother", "a tiny referee", "a cheerful postal worker",
    "a sleepy caretaker", "a sleepy postal worker", "a polite lifeguard", "a tiny goalkeeper",
    "a retired tourist", "a confused tourist", "a tiny lifeguard",
};

// The places are listed with "in", "behind" and "near", so "the city park" has three entries and
// three times the chance of a single phrase such as "for charity".
constexpr const char* kTheme5Closings[] = {
    "in the town square", "in a bowling alley", "in the swimming pool", "in a car park", "in the school gym",
    "in a garden centre", "in the ice rink", "in a rooftop", "in a laundrette", "in the city park",
    "in a shopping centre", "in the train station", "in a rainy stadium", "in the public library",
    "in a petting zoo", "in a night market", "behind the town square", "behind a bowling alley",
    "behind the swimming pool", "behind a car park", "behind the school gym", "behind a garden centre",
    "behind the ice rink", "behind a rooftop", "behind a laundrette", "behind the city park",
    "behind a shopping centre", "behind the train station", "behind a rainy stadium",
    "behind the public library", "behind a petting zoo", "behind a night market", "near the town square",
    "near a bowling alley", "near the swimming pool", "near a car park", "near the school gym",
    "near a garden centre", "near the ice rink", "near a rooftop", "near a laundrette", "near the city park",
    "near a shopping centre", "near the train station", "near a rainy stadium", "near the public library",
    "near a petting zoo", "near a night market", "before half time", "before the final whistle",
    "before lunch", "before the bus arrives", "before the rain starts", "before the lights go out",
    "before the crowd gets bored", "before the cake is cut", "before the parade passes",
    "before the shops close", "before the trophy ceremony", "before anyone wakes up",
    "before the kettle boils", "before the lift arrives", "before the photo is taken",
    "before the bell rings", "before the music stops", "before the ice cream melts",
    "before the ferry leaves", "before the clocks change", "while wearing flippers",
    "while holding an umbrella", "while on roller skates", "while eating a sandwich", "while the band plays",
    "while carrying the groceries", "while blindfolded", "while the crowd sings", "while walking a dog",
    "while balancing an egg on a spoon", "while on a unicycle", "while in fancy dress",
    "while the commentator naps", "while riding a tandem bicycle", "while pushing a pram",
    "while wearing a wetsuit", "while on stilts", "while hopping on one foot",
    "while reading the rules aloud", "while nobody is watching", "while the referee ties a shoelace",
    "while humming a tune", "while it snows", "while carrying a trophy", "while wearing odd socks",
    "for a gold star", "for the local newspaper", "for charity", "for a year's supply of socks",
    "for the championship", "for a free coffee", "for the school trophy", "for fun",
    "for a place on the team", "for the fans", "for one more go", "for a round of applause",
    "for bragging rights", "for a medal made of chocolate", "for the neighbourhood cup",
    "for the last parking space",
};

// Follows "Now with ", so an entry is an adverb with an adjective and has no article; the nouns
// come from the next two lists. The three lists are drawn separately, so each entry must read well
// before any of the second list.
constexpr const char* kFeatureFirst[] = {
    "seamlessly adaptive", "surprisingly animated", "seamlessly procedural", "massively adaptive",
    "gently real-time", "lovingly procedural", "seamlessly layered", "seamlessly multi-threaded",
    "surprisingly procedural", "surprisingly interactive", "seamlessly hand-tuned", "heavily interactive",
    "mostly procedural", "fully procedural", "truly adaptive", "heavily dynamic", "massively hand-tuned",
    "partially real-time", "heavily deferred", "lovingly interactive", "partially procedural",
    "heavily hand-tuned", "heavily real-time", "fully adaptive", "truly dynamic", "truly multi-threaded",
    "massively real-time", "surprisingly real-time", "fully multi-threaded", "truly real-time",
    "mostly dynamic", "heavily adaptive", "truly hand-tuned", "fully hand-tuned", "heavily layered",
    "seamlessly interactive", "mostly multi-threaded", "mostly deferred", "lovingly hand-tuned",
    "gently procedural", "mostly adaptive", "gently hand-tuned", "gently dynamic", "lovingly multi-threaded",
    "fully dynamic", "lovingly animated", "surprisingly deferred", "massively animated", "mostly real-time",
    "partially animated", "partially layered", "truly procedural", "surprisingly layered",
    "lovingly deferred", "truly layered", "fully real-time", "fully layered", "fully interactive",
    "lovingly real-time", "mostly animated", "seamlessly dynamic", "truly interactive",
    "partially hand-tuned", "partially adaptive", "fully animated", "heavily procedural",
    "massively multi-threaded", "surprisingly dynamic", "lovingly dynamic", "seamlessly real-time",
    "surprisingly hand-tuned", "surprisingly multi-threaded", "partially dynamic", "surprisingly adaptive",
    "gently layered", "gently adaptive", "massively layered", "mostly interactive", "mostly hand-tuned",
    "partially multi-threaded", "fully deferred", "truly deferred", "partially interactive",
    "gently multi-threaded", "gently deferred", "lovingly layered", "lovingly adaptive", "massively deferred",
    "massively procedural", "seamlessly animated", "seamlessly deferred", "mostly layered",
    "massively interactive", "gently animated",
};

// Describes the effect that follows it: "volumetric lava" before "motion blur" makes "volumetric
// lava motion blur". The nouns stay singular, since a plural would read badly in that place.
constexpr const char* kFeatureSecond[] = {
    "bilateral foliage", "per-pixel lava", "temporal foliage", "physically based lava", "cascaded skin",
    "soft fur", "bilateral grass", "cascaded foliage", "soft grass", "anisotropic glass", "soft snow",
    "multi-sampled cloud", "subsurface foliage", "high dynamic range skin", "temporal metal",
    "screen-space glass", "per-pixel fur", "multi-sampled fur", "multi-sampled foliage", "anisotropic hair",
    "bilateral skin", "multi-sampled metal", "subsurface grass", "screen-space metal", "volumetric lava",
    "subsurface hair", "temporal cloud", "screen-space hair", "cascaded glass", "cascaded hair",
    "screen-space foliage", "bilateral fur", "anisotropic snow", "high dynamic range glass",
    "volumetric snow", "cascaded cloud", "anisotropic fur", "per-pixel glass", "physically based metal",
    "soft skin", "physically based water", "physically based skin", "screen-space grass",
    "high dynamic range grass", "per-pixel skin", "multi-sampled grass", "anisotropic water",
    "physically based foliage", "physically based hair", "temporal glass", "bilateral lava", "soft foliage",
    "multi-sampled snow", "temporal lava", "bilateral metal", "subsurface cloud", "volumetric metal",
    "volumetric fur", "soft cloud", "screen-space fur", "per-pixel foliage", "volumetric grass",
    "per-pixel snow", "soft metal", "temporal fur", "physically based fur", "screen-space water",
    "per-pixel hair", "screen-space lava", "high dynamic range snow", "bilateral hair", "volumetric cloud",
    "subsurface lava", "per-pixel grass", "soft lava", "cascaded grass", "subsurface snow", "temporal snow",
    "screen-space cloud", "high dynamic range water", "multi-sampled skin", "temporal water",
    "cascaded metal", "physically based glass", "per-pixel cloud", "bilateral snow", "soft hair",
    "subsurface water", "multi-sampled water", "screen-space snow", "temporal grass", "volumetric water",
};

// Closes the feature line. "bloom" stands here bare, with "in every frame" and with "at native
// resolution", so it comes up three times as often as an effect with one entry would. The endings
// are part of the phrases because the sentence draws exactly three parts.
constexpr const char* kFeatureThird[] = {
    "particles", "fog", "tone mapping", "displacement in every frame", "depth of field at native resolution",
    "shadow cascades in every frame", "specular highlights", "global illumination at native resolution",
    "caustics in every frame", "depth of field", "global illumination in every frame", "bloom",
    "reflections at native resolution", "lens flares at native resolution", "vertex animation",
    "motion blur at native resolution", "motion blur", "light shafts at native resolution",
    "light probes in every frame", "bloom in every frame", "sky scattering",
    "vertex animation in every frame", "sky scattering at native resolution", "sky scattering in every frame",
    "specular highlights at native resolution", "fog in every frame", "shadow cascades", "anti-aliasing",
    "level of detail in every frame", "anti-aliasing at native resolution", "level of detail", "light shafts",
    "normal maps in every frame", "vertex animation at native resolution", "anti-aliasing in every frame",
    "particles at native resolution", "reflections", "lighting in every frame",
    "parallax mapping in every frame", "displacement at native resolution", "depth of field in every frame",
    "rim lighting in every frame", "tone mapping in every frame", "shadows",
    "texture streaming at native resolution", "tessellation", "wetness", "bloom at native resolution",
    "colour grading", "particles in every frame", "decals in every frame", "occlusion in every frame",
    "tessellation at native resolution", "normal maps at native resolution",
    "specular highlights in every frame", "shadow cascades at native resolution", "parallax mapping",
    "refraction at native resolution", "lens flares", "colour grading in every frame",
    "tessellation in every frame", "light shafts in every frame", "lighting", "shadows at native resolution",
    "fog at native resolution", "refraction", "rim lighting", "colour grading at native resolution",
    "occlusion", "decals at native resolution", "light probes at native resolution", "global illumination",
    "wetness at native resolution", "texture streaming in every frame", "decals",
    "rim lighting at native resolution", "shadows in every frame", "lighting at native resolution",
    "texture streaming", "level of detail at native resolution", "displacement", "reflections in every frame",
    "parallax mapping at native resolution", "normal maps", "light probes", "caustics at native resolution",
    "occlusion at native resolution", "wetness in every frame", "lens flares in every frame", "caustics",
    "refraction in every frame", "tone mapping at native resolution", "motion blur in every frame",
};

// clang-format on

template <size_t N> constexpr qzTaglineList List(const char* const (&words)[N]) {
    // The array is taken by reference so that N is deduced from its type; a pointer parameter
    // would lose the length. An added or removed phrase thus changes the count with nothing else
    // to edit. The result points at the static array and copies no text.
    return {words, N};
}

// Rows are theme numbers, columns the parts in sentence order: genre, verb, target, closing.
// BuildRandomTagline picks columns by the fixed numbers 0 to 3, so swapped columns still compile
// but put words in the wrong places. A new theme needs a row here together with a higher
// kTaglineThemeCount; with the count raised alone, the theme could be drawn while RandomWord had
// no words for it.
constexpr qzTaglineList kPitchLists[kTaglineThemeCount][kTaglinePartCount] = {
    {List(kTheme0Genres), List(kTheme0Verbs), List(kTheme0Targets), List(kTheme0Closings)},
    {List(kTheme1Genres), List(kTheme1Verbs), List(kTheme1Targets), List(kTheme1Closings)},
    {List(kTheme2Genres), List(kTheme2Verbs), List(kTheme2Targets), List(kTheme2Closings)},
    {List(kTheme3Genres), List(kTheme3Verbs), List(kTheme3Targets), List(kTheme3Closings)},
    {List(kTheme4Genres), List(kTheme4Verbs), List(kTheme4Targets), List(kTheme4Closings)},
    {List(kTheme5Genres), List(kTheme5Verbs), List(kTheme5Targets), List(kTheme5Closings)},
};

// The slots follow the reading order of a feature line. The 3 returns in the bounds check of
// TaglineFeatureList, and BuildRandomTagline names the slots 0, 1 and 2 one by one, so a fourth
// list needs a change in all three places.
constexpr qzTaglineList kFeatureLists[3] = {List(kFeatureFirst), List(kFeatureSecond), List(kFeatureThird)};

// The list must hold at least one word. For the empty list that the accessors return on a bad
// index, the bound would be -1, RandomIntUpTo would answer 0 and words[0] would be read through a
// null pointer.
const char* RandomWord(const qzTaglineList& list) {
    // The bound is the last index and not the count, because RandomIntUpTo includes its upper end.
    // Four genres give a bound of 3 and indices 0 to 3; a bound of 4 could read past the array.
    return list.words[RandomIntUpTo(int(list.count) - 1)];
}

// Appends as much of text as fits; the buffer stays terminated.
void Append(const char* text) {
    // The end is searched afresh on each call, so the text itself is the only state and no
    // separate length can fall out of step with it. The text is at most 511 characters long, which
    // keeps the subtraction below from wrapping round.
    const size_t used = strlen(g_tagline);
    // snprintf counts the terminator in its size: with 510 characters used it gets 2 bytes and
    // writes one character and the zero. At 511 the call is skipped. The "%s" makes a percent sign
    // in a phrase plain text. The text must not point into the buffer, because snprintf does not
    // allow its source and destination to overlap.
    if (used + 1 < kTaglineSize) snprintf(g_tagline + used, kTaglineSize - used, "%s", text);
}

} // namespace

// Gives a whole number from 0 to n, both ends included. The raw draw times 1/2147483648 is a
// fraction, which is multiplied by n + 1 and cut to an integer, so each result covers an equal
// stretch. For n = 3, raw 1073741824 is 0.5, times 4 is 2.0, result 2; raw 2147483647 gives just
// under 4, result 3. n + 1 is computed as an int, so n must be smaller than the largest int.
int RandomIntUpTo(int n) {
    // Zero and negative bounds share the answer 0, and no random number is taken, so such a call
    // does not shift the draws that follow.
    if (n <= 0) return 0;
    // In double, so that the largest draw stays below n + 1.
    const int value = int(double(NextThreadRandom()) * (1.0 / 2147483648.0) * double(n + 1));
    // Keeps the upper bound even if the fraction reaches 1: raw 2147483648 with n = 100 gives 1.0
    // * 101 = 101, returned as 100. Below that raw value the product stays under n + 1 and the
    // test changes nothing.
    return value > n ? n : value;
}

void BuildRandomTagline() {
    // One zero byte empties the buffer, because Append looks for the first terminator. Without it
    // each build would add its text behind the last one until the buffer was full.
    g_tagline[0] = '\0';
    // The draw has 101 possible values: the 51 from 0 to 50 make a pitch, the 50 from 51 to 100 a
    // feature line, so a pitch has a chance of about 50.5 percent. A random fraction of 0.5 gives
    // 50.5, cut to 50, and a pitch; 0.75 gives 75 and a feature line.
    if (RandomIntUpTo(100) < kPitchBelow) {
        // The upper end is the mixed theme and not the last real one. With six themes the draw is
        // 0 to 6, so one pitch in seven on average is mixed.
        const int theme = RandomIntUpTo(kMixedTheme);
        // One theme number per part lets the appends below serve both cases: a plain pitch may
        // hold 2, 2, 2, 2 and a mixed one 4, 0, 5, 0.
        int themes[kTaglinePartCount];
        // For the mixed theme this fills in a row number that kPitchLists does not have, so the
        // next step must replace every part before any of them is used as an index.
        for (int& partTheme : themes) partTheme = theme;
        // Each part gets a real theme, hence the - 1 in the bound. The draws are independent, so
        // themes can repeat: with six of them, all four parts match in 1 of 216 mixed lines.
        if (theme == kMixedTheme)
            for (int& partTheme : themes) partTheme = RandomIntUpTo(kTaglineThemeCount - 1);
        Append(kPitchStart);
        // Only the theme varies by part; the column is fixed. With themes 4, 0, 5, 0 and the first
        // word of each list, the result is "a detective noir mystery where you befriend a confused
        // goalkeeper in a floating tower!".
        Append(RandomWord(kPitchLists[themes[0]][0]));
        // Has a space at both ends, since neither the genre before it nor the verb after it brings
        // one.
        Append(" where you ");
        Append(RandomWord(kPitchLists[themes[1]][1]));
        Append(" ");
        Append(RandomWord(kPitchLists[themes[2]][2]));
        Append(" ");
        // Should a longer set of phrases ever fill the buffer, the end of the line would be lost
        // first, as Append cuts what does not fit and reports nothing.
        Append(RandomWord(kPitchLists[themes[3]][3]));
    } else {
        // Feature lines have no theme, so any first phrase can meet any second and third. The
        // first entry of each list gives "Now with seamlessly adaptive bilateral foliage
        // particles!", 57 characters.
        Append(kFeatureStart);
        Append(RandomWord(kFeatureLists[0]));
        Append(" ");
        Append(RandomWord(kFeatureLists[1]));
        Append(" ");
        Append(RandomWord(kFeatureLists[2]));
    }
    // Shared by both forms, which is why the phrases have no end punctuation.
    Append("!");
}

// Hands out the static buffer itself and builds nothing. The pointer stays valid for the whole
// run, but its text changes with each BuildRandomTagline, so a caller that wants to keep a line
// must copy it.
const char* TaglineBuffer() {
    return g_tagline;
}

// Gives other code the words of one theme and part, since the tables have internal linkage.
// Anything out of range, the mixed theme number included, gives a null pointer with count 0, so
// callers must check the count before reading a word.
qzTaglineList TaglinePitchList(int theme, int part) {
    // Both ends are tested because the parameters are signed: -1 would otherwise index in front of
    // the table.
    if (theme < 0 || theme >= kTaglineThemeCount || part < 0 || part >= kTaglinePartCount)
        return {nullptr, 0};
    return kPitchLists[theme][part];
}

// The index is the phrase's place in the feature line, 0 to 2. Any other value gives the same
// empty list as TaglinePitchList, so a loop that runs up to the count does nothing for it.
qzTaglineList TaglineFeatureList(int index) {
    // The empty list is written with its type here because a bare brace list cannot be an operand
    // of the conditional operator.
    return index >= 0 && index < 3 ? kFeatureLists[index] : qzTaglineList{nullptr, 0};
}
