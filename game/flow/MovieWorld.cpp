/*
 * Plays one movie as a world state and then hands over to the next state. The movie index is read
 * from the state data on construction and again when a descriptor is applied; it decides both the
 * pak and the movie. OnEnter fetches the pak and opens the movie, then UpdateState checks each
 * frame whether it still plays and requests the switch once it does not. The destructor drops the
 * player before the pak its movie is read from.
 */
#include "game/flow/MovieWorld.h"

#include <cstring>
#include <new>

#include "engine/app/qzEngine.h"
#include "engine/core/qzByteRead.h"
#include "engine/core/qzLog.h"
#include "engine/core/qzServices.h"
#include "engine/object/qzDescriptorRecords.h"
#include "engine/object/qzMoviePlayer.h"
#include "engine/render/qzAnimBank.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/resource/qzResourceManager.h"
#include "engine/state/qzStateManager.h"
#include "sys/os/os.h"

namespace {

constexpr const char* kMovieNames[MovieWorld::kMovieCount] = {"global:movie_qz", "global:qz"};
// How long the state waits for its pak to be read before the movie opens without it.
constexpr int kPakWaitMs = 5000;

// The scene layer, which the main state clears the same way: the movie layer draws over the finished
// picture, so a clear there would wipe every later frame.
void SetMovieClear(bool on, uint32_t colour) {
    if (qzRenderLayer* layer = qzRenderLayer::FromBit(qzRenderLayer::kBit_Scene)) {
        // The clear flag is set in both cases; turning the clear off only puts the colour back to
        // 0.
        layer->flags |= qzRenderLayer::kFlag_ClearColor;
        layer->clearColor = on ? colour : 0;
    }
}

} // namespace

MovieWorld::MovieWorld() {
    TakeIndex();
}

MovieWorld::MovieWorld(const uint8_t* stateData) : qzWorld(stateData) {
    if (qzEngine* engine = qzEngine::Instance()) engine->SetTitleText(kWindowTitle);
    TakeIndex();
    m_player = new (std::nothrow) qzMoviePlayer();
    if (!m_player) qzPrintf("MovieWorld(ERROR) : no movie player\n");
}

MovieWorld::~MovieWorld() {
    delete m_player;
    m_player = nullptr;
    // The movie's entries are the pak's: the player let go of them above.
    if (m_pak)
        if (qzResourceManager* resources = qzServices::ResourceManager()) resources->Release(m_pak);
    m_pak = nullptr;
    SetMovieClear(false, 0);
    qzAnimBank::WaitForPageLoads();
}

const char* MovieWorld::MovieName(uint32_t index) {
    return index < kMovieCount ? kMovieNames[index] : nullptr;
}

// Indices 0 and 1 get a pak and a movie, 2 gets the pak but no movie, and 3 upwards get neither.
void MovieWorld::TakeIndex() {
    m_movieIndex = LoadU32(StateData() + kMovieIndexAt);
    m_pakName = m_movieIndex <= kLastPakIndex ? kPakName : nullptr;
    m_hasMovie = MovieName(m_movieIndex) ? 1 : 0;
}

// The base call comes first because TakeIndex reads the index out of the state data.
void MovieWorld::ApplyDescriptor(const void* record) {
    qzWorld::ApplyDescriptor(record);
    TakeIndex();
}

void MovieWorld::FillDescriptor(void* record) {
    qzWorld::FillDescriptor(record);
}

void MovieWorld::OnEnter() {
    SetMovieClear(true, kClearColor);
    qzResourceManager* resources = qzServices::ResourceManager();
    // The test for a held pak keeps a second entry from acquiring another handle, since the
    // destructor releases just one.
    if (m_pakName && !m_pak && resources) {
        m_pak = resources->Acquire(m_pakName);
        // Blocks the calling thread while it waits; a failed acquire skips the loop.
        for (int waited = 0; m_pak && !m_pak->IsLoaded() && waited < kPakWaitMs; ++waited) sys::Sleep(1);
    }
    if (m_hasMovie && m_player) m_player->Open(MovieName(m_movieIndex));
    if (!m_hasMovie) qzPrintf("MovieWorld: no movie for index %u, on to \"%s\"\n", m_movieIndex, kNextState);
}

// A state without a player counts as finished, so it moves on at its first update.
bool MovieWorld::MoviePlaying() const {
    return m_player && !m_player->Ended();
}

void MovieWorld::UpdateState() {
    if (!MoviePlaying() && !qzStateManager::IsSwitching()) {
        const int32_t next = qzStateManager::FindState(kNextState);
        if (next < 0) {
            if (!m_missingLogged) qzPrintf("MovieWorld(ERROR) : the state table has no \"%s\"\n", kNextState);
            // The lookup repeats every frame, but the error is logged once.
            m_missingLogged = true;
        } else if (!qzStateManager::IsSwitching() && qzStateManager::RequestState(next)) {
            // Counts accepted requests only; a refused one is tried again next frame.
            ++m_clientRequests;
        }
    }
    if (m_player) m_player->Update(FrameStep());
    qzWorld::UpdateState();
}
