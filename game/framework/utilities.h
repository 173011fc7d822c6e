#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/node.h"
#include "engine/core/reflect.h"
#include "engine/scenefile/resources.h"

// The one pooled wrong-answer, right-answer and tap sign of the scene.
class Mn_Tick_Sign : public eng::Behaviour {
public:
    ENG_TYPE_NAME(Mn_Tick_Sign)
    static inline eng::StaticRef<Mn_Tick_Sign> instance;
    std::shared_ptr<eng::Template> TickFail, TickWin, TickClick;
    std::vector<eng::Node*> listTickFail, listTickWin, listTickClick;
    float timeHideTickFail = 0.4f;
    float timeHideTickClick = 0.32f;

    void onCreate() override;
    void PoolingObjects();
    void SetTickFail(eng::Node* transSet);
    void SetTickWin(eng::Node* transSet);
    void SetTickClick(eng::Vec3 posClick);
    void reflect(eng::FieldVisitor& v) override;

    // How many wrong-answer / right-answer signs were actually shown (dropped requests
    // do not count). Emptied with the scene, like the singletons.
    static inline int failTicksShown = 0;
    static inline int winTicksShown = 0;

private:
    void Show(std::vector<eng::Node*>& pool, eng::Vec3 at, float seconds);
};

// The finish tick that PlayComplete touches.
class FinishTick : public eng::Behaviour {
public:
    ENG_TYPE_NAME(FinishTick)
    static inline eng::StaticRef<FinishTick> Instance;
    void onCreate() override;
    void FnTickWin();
};

struct Mn_Corotine {
    // Runs `func` once after `time` seconds of game time; `owner` owns the wait and
    // cancels it when its node stops being live.
    static void DelayFunc(eng::Behaviour* owner, float time, std::function<void()> func);
};

// `mount` copies of a template, in creation order. The parent forms take the scene as well,
// so an empty parent still makes the pool (at the top of the scene, with an error in the log)
// instead of quietly making none.
struct Base_Pooling {
    static std::vector<eng::Node*> Pooling_Objects_InActive(const eng::Template& objPool, int mount, eng::Scene& scene);
    static std::vector<eng::Node*> Pooling_Objects_InActive(const eng::Template& objPool, int mount, eng::Scene& scene,
                                                            eng::Node* parent);
    static std::vector<eng::Node*> Pooling_Objects_Active(const eng::Template& objPool, int mount, eng::Scene& scene);
    static std::vector<eng::Node*> Pooling_Objects_Active(const eng::Template& objPool, int mount, eng::Scene& scene,
                                                          eng::Node* parent);
    // First node whose own active flag is off; empty when all are in use.
    static eng::Node* GetObjectPool(const std::vector<eng::Node*>& listGet);
};

struct StaticFunction {
    static void GetDefaultPos(std::vector<eng::Vec3>& listDefaultPos, const std::vector<eng::Node*>& listObjects);
    static void ResetDefaultPos(const std::vector<eng::Vec3>& listDefaultPos, const std::vector<eng::Node*>& listObjects);
    static float GetDistanceByMagnitude(const eng::Node* firstObj, const eng::Node* secondObj);
    // Enables / disables every behaviour on child `idx` of `lvlToPlay` and its descendants.
    static void ActiveBehaviour(eng::Node* lvlToPlay, int idx);
    static void DeactiveBehaviour(eng::Node* lvlToPlay, int idx);
};

struct Get_Child_Obj {
    // Empty when no node has the name; the miss is logged as an error naming the node and
    // the level, and recorded in `misses`.
    static eng::Node* Get_Child(const eng::Node* parent, const std::string& child_Name);
    static void Hide_AllChild(eng::Node* parent);

    // Look-ups that found nothing, oldest first, so tests can require that content names
    // only nodes that exist. The game never reads or clears it; tests clear it before they
    // play. `level` is the class of the nearest level script at or above the parent (empty
    // outside levels), `under` the parent's path.
    struct Miss {
        std::string level;
        std::string node;
        std::string under;
    };
    static inline std::vector<Miss> misses;
    static constexpr size_t kMaxMisses = 1000;  // a long session that keeps missing stays small
};

struct Mn_Handle_List {
    static void SetInActiveObjects(const std::vector<eng::Node*>& list);
};

struct Mn_Text {
    static void SetTextToObject(eng::Node* ObjSet, const std::string& content);
};

// Markers without logic.
class EffectsNextLevel : public eng::Behaviour { public: ENG_TYPE_NAME(EffectsNextLevel) };
class CameraController : public eng::Behaviour { public: ENG_TYPE_NAME(CameraController) };
class AllAction : public eng::Behaviour { public: ENG_TYPE_NAME(AllAction) };
