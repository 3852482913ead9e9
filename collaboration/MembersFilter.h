#pragma once

#include "model/User.h"

#include <QList>

#include <optional>

// The program's item filter as the project members panel uses it: the panel shows the filter's
// chosen owners as its selection and can narrow every item list to the people selected in it.
// The shell connects the real filter.
class MembersFilter
{
public:
    virtual ~MembersFilter() = default;

    virtual QList<User> selectedOwners() const = 0;
    virtual void setSelectedOwners(const QList<User>& owners) = 0;
    virtual void setDelegatedTo(const std::optional<User>& user) = 0;
    // Tells every item list that the filter changed.
    virtual void updateFilters() = 0;
};
