// The intro movie state: plays one movie full screen and, once it has ended (or when there is none to
// play), switches to the main game state "Client" behind the standard black fade, once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/object/qzWorld.h"

class qzMoviePlayer;
struct qzResourceHandle;

class MovieWorld : public qzWorld {
    QZ_OBJECT_CLASS(MovieWorld, qzWorld, qzClassId::MovieWorld)

public:
    static constexpr const char* kPakName = "movies.pak";
    static constexpr const char* kNextState = "Client";
    static constexpr const char* kWindowTitle = "Tavinka: Gorvo's Gambit";
    // Where the movie index sits in the 64 bytes of state data (u32, little-endian).
    static constexpr size_t kMovieIndexAt = 16;
    static constexpr uint32_t kMovieCount = 2;
    // Indices the state takes a pak for; only the first kMovieCount have a movie.
    static constexpr uint32_t kLastPakIndex = 2;
    static constexpr uint32_t kClearColor = 0xff000000u;

    MovieWorld();
    explicit MovieWorld(const uint8_t* stateData);
    ~MovieWorld() override;

    // Slot 2: the state data and the movie index from a world record.
    void ApplyDescriptor(const void* record) override;
    // Slot 3: the state data (with the index in it) back into the record.
    void FillDescriptor(void* record) override;

    // The movie layer clears to black; the state's pak is mounted and held while the state lives,
    // then the movie of the index is opened (one that cannot be opened leaves the player ended).
    void OnEnter() override;
    // Asks for "Client" once the movie is over and no switch runs; then the player's and the world's
    // update.
    void UpdateState() override;

    // The movie of an index, or none for an index past the table.
    static const char* MovieName(uint32_t index);

    uint32_t MovieIndex() const { return m_movieIndex; }
    // The index has a movie.
    bool HasMovie() const { return m_hasMovie != 0; }
    // The pak the movies are read from, or none for an index past it.
    const char* PakName() const { return m_pakName; }
    bool IsReady() override { return m_ready != 0; }
    // The player of the state made from a state record; none for one made by type hash.
    qzMoviePlayer* Player() const { return m_player; }
    // Requests of "Client" this state has made (the manager took each).
    uint32_t ClientRequests() const { return m_clientRequests; }

private:
    void TakeIndex();
    // True while a movie plays.
    bool MoviePlaying() const;

    qzMoviePlayer* m_player = nullptr;
    qzResourceHandle* m_pak = nullptr;
    uint32_t m_movieIndex = 0;
    const char* m_pakName = nullptr;
    uint8_t m_ready = 1;
    uint8_t m_hasMovie = 0;
    uint32_t m_clientRequests = 0;
    bool m_missingLogged = false;
};
