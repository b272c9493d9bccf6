// Gavelord: one auction record. The name stays: the store, the service client and the windows use it.
#pragma once

#include <QString>

#include <array>
#include <optional>

// A text, or none: the record tells the two apart, the database file does not.
using OptText = std::optional<QString>;
// The item's three images: addresses after a fetch, bare file names in a saved record.
using ImageList = std::array<OptText, 3>;

// One auction: the item data from the web service and the settlement data the user adds.
// Setters store what they are given; nothing ties one field to another.
class Gavelord {
public:
#define GAVELO_FIELD(Name, member)                                                                           \
    const OptText& get##Name() const {                                                                       \
        return member;                                                                                       \
    }                                                                                                        \
    void set##Name(const OptText& value) {                                                                   \
        member = value;                                                                                      \
    }

    GAVELO_FIELD(AuctionID, auctionID)
    GAVELO_FIELD(Title, title)
    GAVELO_FIELD(Id, id)
    GAVELO_FIELD(Location, location)
    GAVELO_FIELD(Initprice, initprice)
    GAVELO_FIELD(Price, price)
    GAVELO_FIELD(Bids, bids)
    GAVELO_FIELD(Starttime, starttime)
    GAVELO_FIELD(Endtime, endtime)
    GAVELO_FIELD(Bidorbuy, bidorbuy)
    GAVELO_FIELD(Description, description)
    GAVELO_FIELD(Org_postNum, org_postNum)
    GAVELO_FIELD(Org_addres, org_addres)
    GAVELO_FIELD(Org_name, org_name)
    GAVELO_FIELD(Org_tel, org_tel)
    GAVELO_FIELD(Org_other, org_other)
    GAVELO_FIELD(Org_tax, org_tax)
    GAVELO_FIELD(Org_send, org_send)
    GAVELO_FIELD(Org_totalPrice, org_totalPrice)
#undef GAVELO_FIELD

    const std::optional<ImageList>& getImageList() const {
        return imageList;
    }
    void setImageList(const std::optional<ImageList>& value) {
        imageList = value;
    }

    bool operator==(const Gavelord&) const = default;

private:
    OptText auctionID;
    OptText title;
    OptText id;
    OptText location;
    std::optional<ImageList> imageList;
    OptText initprice;
    OptText price;
    OptText bids;
    OptText starttime;
    OptText endtime;
    OptText bidorbuy;
    OptText description;
    OptText org_postNum;
    OptText org_addres;
    OptText org_name;
    OptText org_tel;
    OptText org_other;
    OptText org_tax;
    OptText org_send;
    OptText org_totalPrice;
};
