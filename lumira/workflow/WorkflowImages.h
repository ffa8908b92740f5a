#pragma once

#include <QIcon>
#include <QString>

// Pictures of the tree and the workflow control, drawn here so every stage has its own colour
// and sign. Keys: the tree's "cabnh", "open", "nh", "nhopen", "PMP", "IRF", "CMR", "Send",
// "FollowUp", "Bill", "Complete", "OldReview", "lt", and the control's "1"/"0" + name pairs
// (active and greyed) for "PMP", "CMR", "OnlyOne", "IRF", "Send", "FollowUp", "OldReview",
// "Bill", "subitem". An unknown key gives a null icon.
namespace lumira {

QIcon WorkflowImage(const QString& key);
// The keys of the main tree's image list, in order.
QStringList TreeImageKeys();

} // namespace lumira
