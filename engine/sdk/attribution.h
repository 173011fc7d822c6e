#pragma once
#include <string>

namespace eng { class Store; }

namespace eng::sdk {

// The attribution SDK's ad-revenue record.
struct AdRevenueRecord {
    std::string source;    // the mediation platform's identifier
    double revenue = 0;
    std::string currency;  // "USD"
    std::string network;
    std::string adUnit;
    std::string placement;
    std::string format;
};

class Attribution {
public:
    virtual ~Attribution() = default;
    virtual void trackAdRevenue(const AdRevenueRecord& record) = 0;
};

// Records go to the settings database beside the analytics events.
class StoreAttribution : public Attribution {
public:
    explicit StoreAttribution(Store* store) : store_(store) {}
    void trackAdRevenue(const AdRevenueRecord& record) override;

private:
    Store* store_;
};

}  // namespace eng::sdk
