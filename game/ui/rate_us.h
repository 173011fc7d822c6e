/*
 * Declares the star-rating dialog: its scene nodes, the store link it opens and the rating picked
 * so far.
 */
#pragma once
#include <string>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/reflect.h"
#include "engine/ui/ui.h"

namespace eng { class Resources; }

class RateUsDialog : public eng::Behaviour {
public:
    ENG_TYPE_NAME(RateUsDialog)
    std::string androidUrl;  // "market://details?id=" + package id setting + "/"
    eng::Button* noThanksBtn = nullptr;
    eng::Button* submitBtn = nullptr;
    // Paired by index with grayStars: lighting star i shows yellowStars[i] and hides grayStars[i],
    // so both lists need the same order.
    std::vector<eng::Node*> yellowStars;
    std::vector<eng::Node*> grayStars;
    // 0 until the first star tap, then 1 to 5.
    int countStars = 0;

    void onCreate() override;
    void GrayStarsControl();
    void SetActForBtn();
    void ShowRateUsPopUp();
    void HideRateUsPopUp();
    void RateUs();
    void ChooseStar(int i);
    static void Yasuo(int count, const std::vector<eng::Node*>& yellowStars, const std::vector<eng::Node*>& grayStars);
    static void Riven(eng::Node* firstObj, eng::Node* secondObj);
    void reflect(eng::FieldVisitor& v) override;

    // The application's package id: "packageId" of the app settings file.
    static constexpr const char* kAppConfig = "config/app";
    // Static, so the id can be read without a dialog; res may be null.
    static std::string PackageId(const eng::Resources* res);
};
