#pragma once

// PLACEHOLDER until the slider linking model is built: the main component
// holds one by value and needs nothing more from it yet.
class LinkingModel
{
public:
    LinkingModel() = default;
    void clearLinkGroups() {}
};
