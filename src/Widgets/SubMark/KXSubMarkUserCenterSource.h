#pragma once
// The banner's source in the running program: the signed-in user record and
// the service's order endpoint.

#include <memory>

#include "Widgets/SubMark/KXSubMarkSource.h"

class KXHTTPBUSINESS;

class KXSubMarkUserCenterSource : public KXSubMarkSource {
  public:
    KXSubMarkUserCenterSource();
    ~KXSubMarkUserCenterSource() override;

    int subMarkViewType() const override;
    int coupon_num() const override;
    bool islogin() const override;
    void getMyOriderWithType(int type) override;

  private:
    std::unique_ptr<KXHTTPBUSINESS> m_httpb;  // made on first use, kept for its callbacks
};
