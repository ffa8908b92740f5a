#pragma once

// The medical problems checklist, in its order: the editor's list and the printed profile both
// show these, and a review's Medical_Problems fields are stored by this position.
namespace review {

inline constexpr int kMedicalProblemCount = 34;
inline constexpr const char* kMedicalProblems[kMedicalProblemCount] = {
    "known kidney problems?",
    "frequent urinary infections?",
    "difficulty with urination?",
    "frequent urination at night?",
    "known liver problems/hepatitis?",
    "trouble eating certain foods?",
    "nausea or vomiting?",
    "constipation or diarrhoea?",
    "bloody or black bowel movements?",
    "abdominal pain or cramps?",
    "frequent heartburn/indigestion?",
    "stomach ulcers in the past?",
    "shortness of breath?",
    "coughing up phlegm or blood?",
    "chest pain or tightness?",
    "fainting spells or passing out?",
    "thumping or racing heart?",
    "sores on legs or feet?",
    "known blood clot problems?",
    "leg pain or swelling?",
    "unusual bleeding or bruising?",
    "anaemia?",
    "thyroid problems?",
    "known hormone problems?",
    "arthritis or joint problems?",
    "muscle cramps or weakness?",
    "memory problems?",
    "dizziness?",
    "hearing or visual problems?",
    "frequent headaches?",
    "rash or hives?",
    "change in appetite/taste?",
    "walking/balance problems?",
    "other problems?"};

} // namespace review
