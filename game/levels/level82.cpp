// Level 82: the man has lost his face; any face drawn on him will do.
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

class Level82 : public Level {
public:
    ENG_TYPE_NAME(Level82)
    std::vector<eng::Node*> Faces;       // 0: the blank face while playing, 1: the face once won
    std::vector<eng::Node*> drawnFaces;  // paintable sprites
    eng::Node* drawFaceContains = nullptr;

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("Faces", Faces);
        v.field("drawnFaces", drawnFaces);
        v.field("drawFaceContains", drawFaceContains);
    }

    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        Level::ResetLevel();
        _ResetTxture();
        Active();
    }

    // Each surface decides on its own; the scene has one, so a release has one outcome.
    void CheckToWin() {
        for (eng::Node* face : drawnFaces) {
            auto* m = level_kit::MaskOf(face);
            if (m && m->HavePixelColor()) {
                HandleWin(nullptr);
            } else {
                level_kit::TickFail(node());
                _ResetTxture();
            }
        }
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(node());
        Mn_Corotine::DelayFunc(this, 0.5f, [this] { Deactive(); });
        Level::HandleWin(currentObj);
    }

private:
    void _ResetTxture() {
        for (eng::Node* face : drawnFaces)
            if (auto* m = level_kit::MaskOf(face)) m->MakeOverMaskTexture();
    }
    void Active() {
        if (drawFaceContains) drawFaceContains->setActive(true);
        SetFace(0, true);
        SetFace(1, false);
    }
    void Deactive() {
        if (drawFaceContains) drawFaceContains->setActive(false);
        SetFace(0, false);
        SetFace(1, true);
    }
    void SetFace(size_t i, bool on) {
        if (i < Faces.size() && Faces[i]) Faces[i]->setActive(on);
    }
};

class ObjLevel82 : public LevelObject<Level82, ReleaseGuard::LevelFound> {
public:
    ENG_TYPE_NAME(ObjLevel82)
};

ENG_REGISTER(Level82);
ENG_REGISTER(ObjLevel82);
