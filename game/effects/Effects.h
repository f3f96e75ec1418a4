#pragma once

// Hands the shared effects to the code below them, which knows them only through makers: the entity's
// slash sparks, the form manager's sparkles and death burst, and the factory's effect classes.
class Effects {
public:
    // Sets every maker and registers the factory classes; main and the tests that need the real
    // effects call it.
    static void Install();
    // Clears them again: the lower code then skips its effects, as without Install.
    static void Uninstall();
};
