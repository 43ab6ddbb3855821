#pragma once

#include "game/common/PoolManager.h"

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Object.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace engine {
class Collision2D;
class FieldVisitor;
class GameObject;
} // namespace engine
struct Endless;

/// An optional prop of an endless piece: shown with a chance of `Odds` percent each time the piece
/// is activated.
struct PropCon {
    engine::Ref<engine::GameObject> Prop; ///< the prop, a child of the piece
    std::uint16_t Odds = 0;               ///< percent chance 0..100 (0 never, 100 always)

    void VisitFields(engine::FieldVisitor& v) {
        engine::Field(v, "Prop", Prop);
        engine::Field(v, "Odds", Odds);
    }
};

/// An endless map piece and, through its run state, the endless streamer: chooses the next
/// pieces by difficulty step and height codes, lays them end to end along x, keeps about ten
/// ahead of the car and returns pieces far behind to a pool keyed by piece key
/// (step × MapAdj + piece number; the key is also the piece object's name). A contact of the car's
/// "Die" collider with a piece tagged "Map" ends the run. One chain per process; main thread only.
class MapCtrl : public engine::Component {
    ENGINE_COMPONENT(MapCtrl)

public:
    using PiecePool = OrvelBasic::Common::PoolManager<std::int32_t, engine::Ref<engine::GameObject>>;

    /// Key offset per difficulty step.
    static constexpr std::int32_t MapAdj = 10000;

    /// The endless chain of the game now running (a part of its RunState).
    struct RunData {
        std::int32_t CurrOut = 0;                  ///< exit code of the start piece of the chain
        std::int32_t CurrInt = 0;                  ///< pieces placed since the chain was reset
        std::int32_t CurrDiff = 0;                 ///< difficulty step (index into EndlessSetting.Endless)
        std::int32_t StartIn = 0;                  ///< entry code of the piece last touched (or started on)
        float Position = 0;                        ///< x of the next piece, world units
        engine::Ref<MapCtrl> CurrMap;              ///< piece the car touched last
        std::deque<engine::Ref<MapCtrl>> CurrMaps; ///< placed pieces, oldest first
        PiecePool pool{&MapCtrl::CreateFun, &MapCtrl::DestoryFun}; ///< inactive pieces by key
        std::deque<std::int32_t> Maps;                             ///< keys of the upcoming pieces
        std::vector<std::int32_t> maps;                            ///< piece numbers left in the sequence
    };
    /// The chain of the game now running.
    static RunData& Run();

    /// Source of the local date-time ticks that seed the prop draw; unset means the wall clock.
    /// Tests fix it to make the draw repeatable.
    static inline std::function<std::int64_t()> NowTicks;

    MapCtrl() = default;
    /// A copy takes the authored fields only.
    MapCtrl(const MapCtrl& other);

    std::int32_t In = 0;  ///< entry height code: the car starts at In × 10 + 5
    std::int32_t Out = 0; ///< exit height code
    float Long = 0;       ///< length along x, world units; the next piece starts that far on
    std::vector<PropCon> Prop;
    std::int32_t MyInt = 0; ///< sequence number given when placed (not authored)

    /// Lays the first piece of a chain at x = 0 (piece `num` of the current step, piece 0 when
    /// `num` is not below its MapNum), sets StartIn to its entry code, then lays the next five.
    static void LoadStartMap(std::int32_t num);
    /// Advances the difficulty step when the score has passed it, places `num` pieces (none for
    /// num <= 0) and returns the 5 oldest to the pool once 19 or more are placed.
    static void GoNext(std::int32_t num);
    /// Builds a new shuffled sequence of keys of the current step into Maps, chained from the exit
    /// code of the newest placed piece (CurrOut before any is placed).
    static void GetMaps();
    /// Appends to Maps a piece of the current step that enters no higher than `theOut` (random
    /// tries from `seed` to 99, then the first fitting piece); returns its exit code, or 0 (logged)
    /// when none fits.
    static std::int32_t GetATrueMap(std::int32_t theOut, std::int32_t seed);
    /// Returns every placed piece to the pool and empties the chain (CurrInt and Position to 0).
    static void Recycle();
    /// Deactivates `go` and gives it to the pool under the key of its name; destroys it instead
    /// when its step is neither the first nor still ahead (KeepsPooled).
    static void ReleaseJetton(engine::GameObject* go);
    /// Whether a released piece of `key` is worth keeping: it is of the first step or of one not
    /// yet left behind.
    static bool KeepsPooled(std::int32_t key);
    /// Destroys the idle pieces of the steps the run has left behind (all but the first) and
    /// forgets their templates.
    static void TrimPool();
    /// The pool's factory: a new inactive piece of `key` under the map parent, named by its key;
    /// nothing (logged) when the template cannot be loaded.
    static void CreateFun(const std::int32_t& key,
                          std::function<void(engine::Ref<engine::GameObject>)> callback);
    /// The pool's destructor: destroys a piece the pool does not keep.
    static void DestoryFun(const std::int32_t& key, engine::Ref<engine::GameObject> value);

    /// The asset path of the piece of `key`: "AllMaps/Endless/Map{step}/Map{number}".
    static std::string PiecePath(std::int32_t key);

    void VisitFields(engine::FieldVisitor& v) override;

protected:
    /// Activation: draws which optional props show this time.
    void OnEnable() override;
    /// A contact beginning on the piece: crash of the car's "Die" collider, else streaming.
    void OnCollisionEnter2D(const engine::Collision2D& collision) override;

private:
    /// The tuning of the current step, or null.
    static const ::Endless* CurrentStep();
    /// An idle or new piece of `key` from the pool, skipping pieces that no longer exist; null
    /// when none can be made.
    static MapCtrl* TakePiece(std::int32_t key);
};
