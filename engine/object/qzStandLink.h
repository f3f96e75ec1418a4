// Records which world object something stands on: the link sits at the front of that object's list
// of standers until it is detached. Attaching to another object leaves the previous one's list first.
// A link is detached when it is destroyed, and every link is detached when the object stood on goes.
#pragma once

class qzWorldObject;

class qzStandLink {
public:
    qzStandLink() = default;
    qzStandLink(const qzStandLink&) = delete;
    qzStandLink& operator=(const qzStandLink&) = delete;
    virtual ~qzStandLink();

    // Leaves the list of the object stood on (if any); owner and next are cleared.
    virtual void Detach();

    // Detaches from any previous owner and joins the front of owner's standers; null only detaches.
    void Attach(qzWorldObject* owner);

    qzWorldObject* GetOwner() const { return m_owner; }
    // The next link in the owner's list of standers.
    qzStandLink* GetNext() const { return m_next; }

private:
    qzStandLink* m_next = nullptr;
    qzWorldObject* m_owner = nullptr;
};
