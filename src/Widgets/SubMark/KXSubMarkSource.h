#pragma once
// What the coupon banner needs from the rest of the program: the signed-in
// user's offer state (the user record) and the notice of a click to the service
// (the order endpoint). The banner starts with the user record's
// (KXSubMarkUserCenterSource); setSource replaces it, and with none there is no
// banner kind, no coupon and nobody signed in.

class KXSubMarkSource {
  public:
    virtual ~KXSubMarkSource() = default;
    // 2 new-word activity, 3 coupons held, 0 no banner.
    virtual int subMarkViewType() const = 0;
    virtual int coupon_num() const = 0;
    virtual bool islogin() const = 0;
    // Tells the service of a click on an offer; the answer is not used.
    virtual void getMyOriderWithType(int type) = 0;
};
