// The stage page: every element is built by hand and every text goes in as text.
const stage = document.getElementById('stage');
if (stage) stage.dataset['ready'] = 'true';
