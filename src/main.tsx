import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { App } from './App';
import { createRouter } from './router';
import './styles.css';

const container = document.getElementById('root');
if (!container) {
  throw new Error('the page document has no #root element');
}

const router = createRouter();

createRoot(container).render(
  <StrictMode>
    <App router={router} />
  </StrictMode>,
);
